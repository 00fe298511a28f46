#include "framework/netlib/WebSocket.h"

#include <libwebsockets.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <list>
#include <new>
#include <thread>

#include "framework/netlib/FileUtils.h"
#include "framework/netlib/NetLibraries.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/Scheduler.h"
#include "framework/netlib/Uri.h"

namespace netlib {
namespace network {

namespace {

enum WsMsgKind {
    WS_MSG_TO_SUBTRHEAD_SENDING_STRING = 0,
    WS_MSG_TO_SUBTRHEAD_SENDING_BINARY = 1,
    WS_MSG_TO_SUBTHREAD_CREATE_CONNECTION = 2,
};

std::atomic<unsigned int> s_messageId{0};
std::atomic<uint64_t> s_socketSerial{0};
std::atomic<unsigned int> s_protocolIdCounter{0};
std::atomic<size_t> s_receivedMessageLimit{WebSocket::kMaxReceivedMessage};

// The live sockets and their lock. Recursive: the service thread holds it around every
// socket callback, and the library may call back while an open made under it is running.
std::recursive_mutex s_liveSocketsMutex;
std::vector<WebSocket*>* s_liveSockets = nullptr;
// Connections whose socket was destroyed while others live on (under the same lock): the
// service thread closes each at its next chance to write, or they would stay open until the
// last socket goes.
std::vector<struct lws*> s_orphanConnections;

// libwebsockets is opened by the first socket (see NetLibraries.h); every call below is made
// once a socket's set-up has found it.
#define ZV_WEBSOCKETS_FUNCTIONS(X)  \
    X(lws_set_log_level)            \
    X(lws_create_context)           \
    X(lws_context_destroy)          \
    X(lws_cancel_service)           \
    X(lws_service)                  \
    X(lws_create_vhost)             \
    X(lws_client_connect_via_info)  \
    X(lws_callback_on_writable)     \
    X(lws_close_reason)             \
    X(lws_wsi_user)                 \
    X(lws_get_protocol)             \
    X(lws_write)                    \
    X(lws_remaining_packet_payload) \
    X(lws_is_final_fragment)        \
    X(lws_frame_is_binary)          \
    X(lws_extension_callback_pm_deflate)

struct WebSocketsLibrary {
#define ZV_WEBSOCKETS_MEMBER(name) decltype(&::name) name = nullptr;
    ZV_WEBSOCKETS_FUNCTIONS(ZV_WEBSOCKETS_MEMBER)
#undef ZV_WEBSOCKETS_MEMBER
};

const WebSocketsLibrary* websocketsLibrary()
{
    static const WebSocketsLibrary* const opened = network::openNetLibraryTable<WebSocketsLibrary>(
        ZV_WEBSOCKETS_SONAME, [](void* library, WebSocketsLibrary& table) {
#define ZV_BIND(name) network::bindNetLibraryFunction(library, #name, table.name)&&
            return ZV_WEBSOCKETS_FUNCTIONS(ZV_BIND) true;
#undef ZV_BIND
        });
    return opened;
}

// Set by the first socket's set-up, before the service thread starts.
const WebSocketsLibrary* s_lws = nullptr;

WsThreadHelper* s_helper = nullptr;

// The context is made and destroyed by the service thread; the owner's thread only wakes
// the service call through it.
std::mutex s_contextMutex;
struct lws_context* s_context = nullptr;

lws_protocols s_defaultProtocols[2];

const unsigned int kServiceBufferSize = WebSocket::kMaxFramePayload + LWS_PRE;

// The client gives up context takeover for what it sends: with it, the library's deflate
// stage aborts the process on an empty message that follows another one.
const struct lws_extension* clientExtensions()
{
    static const struct lws_extension extensions[] = {
        {"permessage-deflate", s_lws->lws_extension_callback_pm_deflate,
         "permessage-deflate; client_no_context_takeover; client_max_window_bits"},
        {"deflate-frame", s_lws->lws_extension_callback_pm_deflate, "deflate_frame"},
        {nullptr, nullptr, nullptr},
    };
    return extensions;
}

void printWebSocketLog(int /*level*/, const char* /*line*/) {}

void wakeServiceThread()
{
    std::lock_guard<std::mutex> lock(s_contextMutex);
    if (s_context != nullptr) {
        s_lws->lws_cancel_service(s_context);
    }
}

bool isLive(WebSocket* ws)
{
    return s_liveSockets != nullptr &&
           std::find(s_liveSockets->begin(), s_liveSockets->end(), ws) != s_liveSockets->end();
}

} // namespace

struct WsMessage {
    WsMessage() : id(++s_messageId), what(0), data(nullptr), user(nullptr), serial(0) {}
    unsigned int id;
    unsigned int what;
    WebSocket::Data* data;
    WebSocket* user;
    uint64_t serial;
};

// One outgoing frame: the library's headroom, then the payload.
class WebSocketFrame {
public:
    WebSocketFrame() : _payload(nullptr), _payloadLength(0), _frameLength(0) {}

    bool init(const unsigned char* buf, ssize_t len)
    {
        if (buf == nullptr && len > 0) {
            return false;
        }
        if (!_data.empty()) {
            return false;
        }
        _data.assign(LWS_PRE, 0);
        if (len > 0) {
            _data.insert(_data.end(), buf, buf + len);
        }
        _payload = _data.data() + LWS_PRE;
        _payloadLength = len;
        _frameLength = len;
        return true;
    }

    void update(ssize_t issued)
    {
        _payloadLength -= issued;
        _payload += issued;
    }

    unsigned char* getPayload() const { return _payload; }
    ssize_t getPayloadLength() const { return _payloadLength; }
    ssize_t getFrameLength() const { return _frameLength; }

private:
    unsigned char* _payload;
    ssize_t _payloadLength;
    ssize_t _frameLength;
    std::vector<unsigned char> _data;
};

namespace {

void freeMessage(WsMessage* msg)
{
    if (msg->data != nullptr) {
        std::free(msg->data->bytes);
        delete static_cast<WebSocketFrame*>(msg->data->ext);
        delete msg->data;
    }
    delete msg;
}

void freeProtocolTable(lws_protocols* table)
{
    if (table == nullptr) {
        return;
    }
    for (lws_protocols* p = table; p->callback != nullptr; ++p) {
        std::free(const_cast<char*>(p->name));
    }
    delete[] table;
}

} // namespace

class WebSocketCallbackWrapper {
public:
    static int onSocketCallback(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in, size_t len);
};

class WsThreadHelper {
public:
    WsThreadHelper()
        : _subThreadWsMessageQueue(new std::list<WsMessage*>()), _subThreadInstance(nullptr), _needQuit(false)
    {
    }

    ~WsThreadHelper()
    {
        joinWebSocketThread();
        delete _subThreadInstance;
        for (WsMessage* msg : *_subThreadWsMessageQueue) {
            freeMessage(msg);
        }
        delete _subThreadWsMessageQueue;
        for (lws_protocols* table : _retiredProtocols) {
            freeProtocolTable(table);
        }
    }

    bool createWebSocketThread()
    {
        try {
            _subThreadInstance = new std::thread(&WsThreadHelper::wsThreadEntryFunc, this);
        } catch (...) {
            _subThreadInstance = nullptr;
            return false;
        }
        return true;
    }

    void quitWebSocketThread() { _needQuit = true; }

    void joinWebSocketThread()
    {
        if (_subThreadInstance != nullptr && _subThreadInstance->joinable()) {
            _subThreadInstance->join();
        }
    }

    void sendMessageToWebSocketThread(WsMessage* msg)
    {
        {
            std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
            _subThreadWsMessageQueue->push_back(msg);
        }
        wakeServiceThread();
    }

    void sendMessageToMainThread(const std::function<void()>& cb)
    {
        NetworkMgr* manager = NetworkMgr::getInstance();
        if (manager != nullptr && manager->getScheduler() != nullptr) {
            manager->getScheduler()->performFunctionInMainThread(cb);
        }
    }

    // A destroyed socket's protocol table may still be named by the virtual host of its
    // connection, so it lives as long as the context.
    void retireProtocols(lws_protocols* table)
    {
        if (table != nullptr) {
            std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
            _retiredProtocols.push_back(table);
        }
    }

    // Removes every message of the socket (its open request included).
    void dropMessagesOf(WebSocket* ws)
    {
        std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
        for (auto it = _subThreadWsMessageQueue->begin(); it != _subThreadWsMessageQueue->end();) {
            if ((*it)->user == ws) {
                freeMessage(*it);
                it = _subThreadWsMessageQueue->erase(it);
            } else {
                ++it;
            }
        }
    }

    std::list<WsMessage*>* _subThreadWsMessageQueue;
    std::mutex _subThreadWsMessageQueueMutex;
    std::thread* _subThreadInstance;
    std::atomic<bool> _needQuit;
    std::vector<lws_protocols*> _retiredProtocols;

private:
    void wsThreadEntryFunc()
    {
        onSubThreadStarted();
        while (!_needQuit) {
            onSubThreadLoop();
        }
        onSubThreadEnded();
    }

    void onSubThreadStarted()
    {
        s_lws->lws_set_log_level(911, printWebSocketLog);

        std::memset(s_defaultProtocols, 0, sizeof(s_defaultProtocols));
        s_defaultProtocols[0].name = "";
        s_defaultProtocols[0].callback = WebSocketCallbackWrapper::onSocketCallback;
        s_defaultProtocols[0].rx_buffer_size = WebSocket::kMaxFramePayload;
        s_defaultProtocols[0].id = std::numeric_limits<uint32_t>::max();

        lws_context_creation_info info;
        std::memset(&info, 0, sizeof(info));
        info.port = CONTEXT_PORT_NO_LISTEN;
        info.protocols = s_defaultProtocols;
        info.gid = -1;
        info.uid = -1;
        info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
        info.user = this;
        // What the library reads from a connection in one service pass. With the pause
        // after every pass, its default of 4,096 bytes would cap a connection at about a
        // megabyte per second.
        info.pt_serv_buf_size = kServiceBufferSize;

        std::lock_guard<std::mutex> lock(s_contextMutex);
        s_context = s_lws->lws_create_context(&info);
    }

    void onSubThreadLoop()
    {
        struct lws_context* context = nullptr;
        {
            std::lock_guard<std::mutex> lock(s_contextMutex);
            context = s_context;
        }
        if (context == nullptr) {
            // Without a context there is nothing to serve; waiting keeps the loop from
            // spinning until it is told to quit.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            return;
        }

        std::vector<WsMessage*> opens;
        {
            std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
            for (auto it = _subThreadWsMessageQueue->begin(); it != _subThreadWsMessageQueue->end();) {
                if ((*it)->what == WS_MSG_TO_SUBTHREAD_CREATE_CONNECTION) {
                    opens.push_back(*it);
                    it = _subThreadWsMessageQueue->erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (WsMessage* msg : opens) {
            {
                std::lock_guard<std::recursive_mutex> lock(s_liveSocketsMutex);
                WebSocket* ws = msg->user;
                if (isLive(ws) && ws->_serial == msg->serial && !ws->_openAbandoned) {
                    ws->onClientOpenConnectionRequest();
                }
            }
            freeMessage(msg);
        }

        requestWritableWhereNeeded();

        s_lws->lws_service(context, 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    // Work posted from the owner's thread (a send, a close) reaches a connection at its next
    // writable callback; asking here serves it in this pass rather than the connection's next.
    void requestWritableWhereNeeded()
    {
        std::lock_guard<std::recursive_mutex> liveLock(s_liveSocketsMutex);
        if (s_liveSockets == nullptr) {
            return;
        }
        for (WebSocket* ws : *s_liveSockets) {
            if (ws->_wsInstance != nullptr &&
                (ws->getReadyState() == WebSocket::State::CLOSING || hasMessagesFor(ws))) {
                s_lws->lws_callback_on_writable(ws->_wsInstance);
            }
        }
        for (struct lws* orphan : s_orphanConnections) {
            s_lws->lws_callback_on_writable(orphan);
        }
    }

    bool hasMessagesFor(WebSocket* ws)
    {
        std::lock_guard<std::mutex> lock(_subThreadWsMessageQueueMutex);
        for (WsMessage* msg : *_subThreadWsMessageQueue) {
            if (msg->user == ws && msg->serial == ws->_serial &&
                (msg->what == WS_MSG_TO_SUBTRHEAD_SENDING_STRING || msg->what == WS_MSG_TO_SUBTRHEAD_SENDING_BINARY)) {
                return true;
            }
        }
        return false;
    }

    void onSubThreadEnded()
    {
        std::lock_guard<std::mutex> lock(s_contextMutex);
        if (s_context != nullptr) {
            s_lws->lws_context_destroy(s_context);
            s_context = nullptr;
        }
        std::lock_guard<std::recursive_mutex> liveLock(s_liveSocketsMutex);
        s_orphanConnections.clear();
    }
};

// ---- callback dispatch -------------------------------------------------------------------

namespace {
// The virtual host being made on the service thread, for the certificate loading callback
// that the library runs inside the vhost creation.
struct VhostTrust {
    bool secure;
    const std::string* caFile;
};
thread_local const VhostTrust* t_vhostTrust = nullptr;
} // namespace

int WebSocketCallbackWrapper::onSocketCallback(struct lws* wsi, enum lws_callback_reasons reason, void* user, void* in,
                                               size_t len)
{
    if (reason == LWS_CALLBACK_OPENSSL_LOAD_EXTRA_CLIENT_VERIFY_CERTS) {
        // The system store always; a configured CA file only adds to it.
        SSL_CTX* ctx = static_cast<SSL_CTX*>(user);
        const network::SslLibrary* ssl = network::sslLibrary();
        if (ctx != nullptr && ssl != nullptr && t_vhostTrust != nullptr && t_vhostTrust->secure) {
            ssl->SSL_CTX_set_default_verify_paths(ctx);
            if (!t_vhostTrust->caFile->empty()) {
                ssl->SSL_CTX_load_verify_locations(ctx, t_vhostTrust->caFile->c_str(), nullptr);
            }
        }
        return 0;
    }
    if (wsi == nullptr) {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(s_liveSocketsMutex);
    // A connection whose socket is gone still names it as user data (the library's own
    // field is not touched from the owner's thread), so the orphans are looked at first.
    auto orphan = std::find(s_orphanConnections.begin(), s_orphanConnections.end(), wsi);
    if (orphan != s_orphanConnections.end()) {
        switch (reason) {
        case LWS_CALLBACK_CLIENT_WRITEABLE:
            // The socket that owned the connection is gone: close it as a client leaving.
            s_lws->lws_close_reason(wsi, LWS_CLOSE_STATUS_GOINGAWAY, nullptr, 0);
            return -1;
        case LWS_CALLBACK_CLIENT_ESTABLISHED:
            return -1;
        case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        case LWS_CALLBACK_WSI_DESTROY:
            s_orphanConnections.erase(orphan);
            return 0;
        default:
            return 0;
        }
    }
    auto* ws = static_cast<WebSocket*>(s_lws->lws_wsi_user(wsi));
    if (ws == nullptr || !isLive(ws)) {
        return 0;
    }
    return ws->onSocketCallback(wsi, reason, in, static_cast<ssize_t>(len));
}

// ---- the socket --------------------------------------------------------------------------

WebSocket::WebSocket()
    : _readyState(State::CONNECTING),
      _wsInstance(nullptr),
      _lwsProtocols(nullptr),
      _isDestroyed(std::make_shared<std::atomic<bool>>(false)),
      _delegate(nullptr),
      _closeSignalled(false),
      _closeState(0),
      _serial(++s_socketSerial),
      _openAbandoned(false),
      _closeReported(false)
{
    _receivedData.reserve(4096);
    std::lock_guard<std::recursive_mutex> lock(s_liveSocketsMutex);
    if (s_liveSockets == nullptr) {
        s_liveSockets = new std::vector<WebSocket*>();
    }
    s_liveSockets->push_back(this);
}

WebSocket::~WebSocket()
{
    bool last = false;
    {
        // Taken while no callback of this socket runs: after it, none starts.
        std::lock_guard<std::recursive_mutex> lock(s_liveSocketsMutex);
        if (s_liveSockets != nullptr) {
            auto it = std::find(s_liveSockets->begin(), s_liveSockets->end(), this);
            if (it != s_liveSockets->end()) {
                s_liveSockets->erase(it);
            }
        }
        // The connection may outlive the socket for a moment: the service thread closes it,
        // and its callbacks no longer reach this socket.
        if (_wsInstance != nullptr) {
            s_orphanConnections.push_back(_wsInstance);
            _wsInstance = nullptr;
        }
        _openAbandoned = true;
        last = s_liveSockets == nullptr || s_liveSockets->empty();
    }
    *_isDestroyed = true;

    if (s_helper != nullptr) {
        s_helper->dropMessagesOf(this);
        s_helper->retireProtocols(_lwsProtocols);
        _lwsProtocols = nullptr;
        if (last) {
            s_helper->quitWebSocketThread();
            wakeServiceThread();
            s_helper->joinWebSocketThread();
            delete s_helper;
            s_helper = nullptr;
        } else {
            // An orphaned connection waits for the next service pass to be closed.
            wakeServiceThread();
        }
    } else {
        freeProtocolTable(_lwsProtocols);
        _lwsProtocols = nullptr;
    }
}

bool WebSocket::init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols,
                     const std::string& caFilePath)
{
    _delegate = &delegate;
    _url = url;
    _caFilePath = caFilePath;
    if (_url.empty()) {
        return false;
    }
    // Resolved here, on the owner's thread, so the service thread never asks the file
    // service anything.
    FileUtils* fileUtils = FileUtils::getInstance();
    _resolvedCaFile.clear();
    if (fileUtils->isFileExist(_caFilePath)) {
        _resolvedCaFile = fileUtils->fullPathForFilename(_caFilePath);
    }

    if (protocols != nullptr && !protocols->empty()) {
        const size_t count = protocols->size();
        lws_protocols* table = new (std::nothrow) lws_protocols[count + 1];
        if (table == nullptr) {
            return false;
        }
        std::memset(table, 0, sizeof(lws_protocols) * (count + 1));
        for (size_t i = 0; i < count; ++i) {
            table[i].name = strdup((*protocols)[i].c_str());
            table[i].callback = WebSocketCallbackWrapper::onSocketCallback;
            table[i].per_session_data_size = 0;
            table[i].user = nullptr;
            table[i].rx_buffer_size = kMaxFramePayload;
            table[i].id = ++s_protocolIdCounter;
            if (i > 0) {
                _clientSupportedProtocols += ",";
            }
            _clientSupportedProtocols += (*protocols)[i];
        }
        freeProtocolTable(_lwsProtocols);
        _lwsProtocols = table;
    }

    bool isWebSocketThreadCreated = true;
    if (s_helper == nullptr) {
        if (s_lws == nullptr) {
            s_lws = websocketsLibrary();
        }
        if (s_lws == nullptr) {
            return false;
        }
        s_helper = new (std::nothrow) WsThreadHelper();
        if (s_helper == nullptr) {
            return false;
        }
        isWebSocketThreadCreated = false;
    }

    WsMessage* msg = new (std::nothrow) WsMessage();
    if (msg == nullptr) {
        return false;
    }
    msg->what = WS_MSG_TO_SUBTHREAD_CREATE_CONNECTION;
    msg->user = this;
    msg->serial = _serial;
    s_helper->sendMessageToWebSocketThread(msg);

    if (!isWebSocketThreadCreated) {
        s_helper->createWebSocketThread();
    }
    return true;
}

WebSocket::State WebSocket::getReadyState()
{
    std::lock_guard<std::mutex> lock(_readyStateMutex);
    return _readyState;
}

void WebSocket::send(const std::string& message)
{
    if (getReadyState() != State::OPEN || s_helper == nullptr) {
        return;
    }
    WsMessage* msg = new (std::nothrow) WsMessage();
    Data* data = new (std::nothrow) Data();
    char* bytes = static_cast<char*>(std::malloc(message.length() + 1));
    if (msg == nullptr || data == nullptr || bytes == nullptr) {
        delete msg;
        delete data;
        std::free(bytes);
        return;
    }
    std::memcpy(bytes, message.data(), message.length());
    bytes[message.length()] = '\0';
    data->bytes = bytes;
    data->len = static_cast<ssize_t>(message.length());
    msg->what = WS_MSG_TO_SUBTRHEAD_SENDING_STRING;
    msg->data = data;
    msg->user = this;
    msg->serial = _serial;
    s_helper->sendMessageToWebSocketThread(msg);
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len)
{
    if (getReadyState() != State::OPEN || s_helper == nullptr) {
        return;
    }
    if (binaryMsg == nullptr && len > 0) {
        return;
    }
    WsMessage* msg = new (std::nothrow) WsMessage();
    Data* data = new (std::nothrow) Data();
    char* bytes = static_cast<char*>(std::malloc(len == 0 ? 1 : len));
    if (msg == nullptr || data == nullptr || bytes == nullptr) {
        delete msg;
        delete data;
        std::free(bytes);
        return;
    }
    if (len == 0) {
        bytes[0] = '\0';
    } else {
        std::memcpy(bytes, binaryMsg, len);
    }
    data->bytes = bytes;
    data->len = len;
    msg->what = WS_MSG_TO_SUBTRHEAD_SENDING_BINARY;
    msg->data = data;
    msg->user = this;
    msg->serial = _serial;
    s_helper->sendMessageToWebSocketThread(msg);
}

void WebSocket::setReceivedMessageLimit(size_t bytes)
{
    s_receivedMessageLimit = bytes;
}

size_t WebSocket::getReceivedMessageLimit()
{
    return s_receivedMessageLimit;
}

void WebSocket::reportClose()
{
    if (!_closeReported.exchange(true) && _delegate != nullptr) {
        _delegate->onClose(this);
    }
}

void WebSocket::close()
{
    enum { WAIT, DONE_ALREADY_CLOSED, DONE_NEVER_CONNECTED } outcome = WAIT;
    {
        // Taken before the close state moves: the service thread holds this lock through
        // its close handling, which waits for the close state to move on from 1. Setting it
        // first and then waiting here for the lock deadlocks with a connection failing at
        // that moment.
        std::lock_guard<std::recursive_mutex> liveLock(s_liveSocketsMutex);
        int expected = 0;
        if (!_closeState.compare_exchange_strong(expected, 1)) {
            return;
        }
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        if (_readyState == State::CLOSED) {
            outcome = DONE_ALREADY_CLOSED;
        } else if (_wsInstance == nullptr) {
            // Never connected (the open request has not run, or failed before making a
            // connection): nothing can signal the wait below, so it closes here.
            _openAbandoned = true;
            _readyState = State::CLOSED;
            _closeState = 2;
            outcome = DONE_NEVER_CONNECTED;
        } else {
            _readyState = State::CLOSING;
        }
    }
    // The delegate is told with no lock held: it may destroy the socket from onClose.
    if (outcome == DONE_NEVER_CONNECTED && s_helper != nullptr) {
        s_helper->dropMessagesOf(this);
    }
    if (outcome != WAIT) {
        reportClose();
        return;
    }
    wakeServiceThread();

    {
        std::unique_lock<std::mutex> lock(_closeMutex);
        // The service thread signals every millisecond until it sees state 2; the bound
        // only keeps a lost connection from holding the caller for ever.
        _closeCondition.wait_for(lock, std::chrono::seconds(10), [this] { return _closeSignalled; });
        _closeState = 2;
    }
    // Lets the service thread leave its close handling.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The connection is gone (or given up after the bound): the owner sees CLOSED from
    // onClose on, as after an asynchronous close or a failed connect.
    {
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        _readyState = State::CLOSED;
    }
    reportClose();
}

void WebSocket::closeAsync()
{
    int expected = 0;
    if (!_closeState.compare_exchange_strong(expected, 3)) {
        return;
    }
    bool abandoned = false;
    {
        std::lock_guard<std::recursive_mutex> liveLock(s_liveSocketsMutex);
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        if (_readyState == State::CONNECTING && _wsInstance == nullptr) {
            // The open request has not run: it would set CONNECTING again and connect.
            _openAbandoned = true;
            _readyState = State::CLOSED;
            abandoned = true;
        } else if (_readyState == State::CONNECTING || _readyState == State::OPEN) {
            _readyState = State::CLOSING;
        }
    }
    if (abandoned) {
        if (s_helper != nullptr) {
            s_helper->dropMessagesOf(this);
        }
        queueForMainThread([this]() { reportClose(); });
        return;
    }
    wakeServiceThread();
}

void WebSocket::closeAllConnections()
{
    for (;;) {
        WebSocket* ws = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(s_liveSocketsMutex);
            if (s_liveSockets == nullptr || s_liveSockets->empty()) {
                break;
            }
            ws = nullptr;
            // From the last to the first; a socket already closing is skipped.
            for (auto it = s_liveSockets->rbegin(); it != s_liveSockets->rend(); ++it) {
                if ((*it)->_closeState == 0) {
                    ws = *it;
                    break;
                }
            }
        }
        if (ws == nullptr) {
            break;
        }
        ws->close();
    }
    std::lock_guard<std::recursive_mutex> lock(s_liveSocketsMutex);
    delete s_liveSockets;
    s_liveSockets = nullptr;
}

void WebSocket::queueForMainThread(std::function<void()> fn)
{
    std::shared_ptr<std::atomic<bool>> isDestroyed = _isDestroyed;
    NetworkMgr* manager = NetworkMgr::getInstance();
    if (manager == nullptr || manager->getScheduler() == nullptr) {
        return;
    }
    manager->getScheduler()->performFunctionInMainThread([isDestroyed, fn]() {
        if (*isDestroyed) {
            return;
        }
        fn();
    });
}

// ---- service thread ----------------------------------------------------------------------

struct lws_vhost* WebSocket::createVhost(struct lws_protocols* protocols, int& sslConnection)
{
    const bool isCAFileExist = !_resolvedCaFile.empty();

    lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.gid = -1;
    info.uid = -1;
    info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT | LWS_SERVER_OPTION_EXPLICIT_VHOSTS;
    info.extensions = clientExtensions();
    if ((sslConnection & LCCSCF_USE_SSL) != 0 && isCAFileExist) {
        info.client_ssl_ca_filepath = _resolvedCaFile.c_str();
    }
    // The certificate and the host name are checked in every case: without a CA file of
    // its own the connection trusts the system store only.
    const VhostTrust trust = {(sslConnection & LCCSCF_USE_SSL) != 0, &_resolvedCaFile};
    t_vhostTrust = &trust;
    struct lws_vhost* vhost = s_lws->lws_create_vhost(s_context, &info);
    t_vhostTrust = nullptr;
    return vhost;
}

void WebSocket::onClientOpenConnectionRequest()
{
    if (s_context == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        _readyState = State::CONNECTING;
    }

    Uri uri = Uri::parse(_url);
    if (!uri.isValid() || uri.getHostName().empty()) {
        onConnectionError();
        return;
    }
    int sslConnection = 0;
    if (uri.getScheme() == "wss" || uri.getScheme() == "https") {
        sslConnection = LCCSCF_USE_SSL;
    }

    struct lws_vhost* vhost = createVhost(_lwsProtocols != nullptr ? _lwsProtocols : s_defaultProtocols, sslConnection);
    if (vhost == nullptr) {
        onConnectionError();
        return;
    }

    int port = uri.getPort();
    if (port == 0) {
        port = (sslConnection & LCCSCF_USE_SSL) != 0 ? 443 : 80;
    }
    const std::string path = uri.getPathEtc().empty() ? std::string(1, '/') : uri.getPathEtc();
    const std::string host = uri.getHostName();
    const std::string origin = uri.getAuthority();

    struct lws_client_connect_info connectInfo;
    std::memset(&connectInfo, 0, sizeof(connectInfo));
    connectInfo.context = s_context;
    connectInfo.address = host.c_str();
    connectInfo.port = port;
    connectInfo.ssl_connection = sslConnection;
    connectInfo.path = path.c_str();
    connectInfo.host = host.c_str();
    connectInfo.origin = origin.c_str();
    connectInfo.protocol = _clientSupportedProtocols.empty() ? nullptr : _clientSupportedProtocols.c_str();
    connectInfo.ietf_version_or_minus_one = -1;
    connectInfo.userdata = this;
    connectInfo.vhost = vhost;
    // The library may report a failure through the callback before it returns; the handle
    // it stores through pwsi is cleared then.
    connectInfo.pwsi = &_wsInstance;

    _wsInstance = s_lws->lws_client_connect_via_info(&connectInfo);
    if (_wsInstance == nullptr) {
        onConnectionError();
    }
}

int WebSocket::onSocketCallback(struct lws* wsi, int reason, void* in, ssize_t len)
{
    int ret = 0;
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        ret = onConnectionError();
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        _wsInstance = wsi;
        ret = onConnectionOpened();
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        ret = onClientReceivedData(in, len);
        break;
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        ret = onClientWritable();
        break;
    case LWS_CALLBACK_WSI_DESTROY:
        ret = onConnectionClosed();
        if (_wsInstance == wsi) {
            _wsInstance = nullptr;
        }
        break;
    default:
        break;
    }
    return ret;
}

int WebSocket::onConnectionOpened()
{
    const struct lws_protocols* protocol = s_lws->lws_get_protocol(_wsInstance);
    _selectedProtocol = protocol != nullptr && protocol->name != nullptr ? protocol->name : "";
    s_lws->lws_callback_on_writable(_wsInstance);
    {
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        if (_readyState == State::CLOSING || _readyState == State::CLOSED) {
            return 0;
        }
        _readyState = State::OPEN;
    }
    queueForMainThread([this]() {
        if (_delegate != nullptr) {
            _delegate->onOpen(this);
        }
    });
    return 0;
}

int WebSocket::onConnectionError()
{
    {
        std::lock_guard<std::mutex> lock(_readyStateMutex);
        if (_readyState == State::CLOSED) {
            return 0;
        }
        _readyState = State::CLOSING;
    }
    queueForMainThread([this]() {
        if (_delegate != nullptr) {
            _delegate->onError(this, ErrorCode::CONNECTION_FAILURE);
        }
    });
    return onConnectionClosed();
}

int WebSocket::onConnectionClosed()
{
    {
        std::unique_lock<std::mutex> lock(_readyStateMutex);
        if (_readyState == State::CLOSED) {
            return 0;
        }
        if (_readyState == State::CLOSING && _closeState == 1) {
            for (;;) {
                std::unique_lock<std::mutex> closeLock(_closeMutex);
                _closeSignalled = true;
                _closeCondition.notify_one();
                if (_closeState == 2) {
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 0;
        }
        if (_readyState == State::CLOSING && _closeState == 2) {
            return 0;
        }
        _readyState = State::CLOSED;
    }
    queueForMainThread([this]() { reportClose(); });
    return 0;
}

int WebSocket::onClientWritable()
{
    const State state = getReadyState();
    // CLOSED with a live connection: a synchronous close that gave up waiting for it.
    if (state == State::CLOSING || state == State::CLOSED) {
        // A closing frame with a normal status, so the peer sees a closing hand-shake
        // rather than a dropped connection.
        if (_wsInstance != nullptr) {
            s_lws->lws_close_reason(_wsInstance, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
        }
        return -1;
    }
    if (_wsInstance == nullptr) {
        return 0;
    }

    {
        std::lock_guard<std::mutex> lock(s_helper->_subThreadWsMessageQueueMutex);
        std::list<WsMessage*>& queue = *s_helper->_subThreadWsMessageQueue;
        auto it = queue.begin();
        for (; it != queue.end(); ++it) {
            WsMessage* candidate = *it;
            if (candidate->user == this && candidate->serial == _serial &&
                (candidate->what == WS_MSG_TO_SUBTRHEAD_SENDING_STRING ||
                 candidate->what == WS_MSG_TO_SUBTRHEAD_SENDING_BINARY)) {
                break;
            }
        }

        if (it != queue.end()) {
            WsMessage* subThreadMsg = *it;
            Data* data = subThreadMsg->data;
            const ssize_t remaining = data->len - data->issued;
            const ssize_t n = std::min(remaining, kMaxFramePayload);

            auto* frame = static_cast<WebSocketFrame*>(data->ext);
            bool drop = false;
            if (frame == nullptr) {
                frame = new (std::nothrow) WebSocketFrame();
                if (frame == nullptr || !frame->init(reinterpret_cast<unsigned char*>(data->bytes + data->issued), n)) {
                    delete frame;
                    frame = nullptr;
                    drop = true;
                } else {
                    data->ext = frame;
                }
            }

            if (!drop) {
                int writeProtocol;
                if (data->issued == 0) {
                    writeProtocol =
                        subThreadMsg->what == WS_MSG_TO_SUBTRHEAD_SENDING_STRING ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
                    if (data->len > kMaxFramePayload) {
                        writeProtocol |= LWS_WRITE_NO_FIN;
                    }
                } else {
                    writeProtocol = LWS_WRITE_CONTINUATION;
                    if (remaining > kMaxFramePayload) {
                        writeProtocol |= LWS_WRITE_NO_FIN;
                    }
                }

                const int bytesWrite =
                    s_lws->lws_write(_wsInstance, frame->getPayload(), static_cast<size_t>(frame->getPayloadLength()),
                                     static_cast<lws_write_protocol>(writeProtocol));
                if (bytesWrite < 0) {
                    drop = true;
                    closeAsync();
                } else if (bytesWrite < frame->getPayloadLength()) {
                    frame->update(bytesWrite);
                } else if (remaining > frame->getFrameLength()) {
                    data->issued += frame->getFrameLength();
                    delete frame;
                    data->ext = nullptr;
                } else {
                    if (remaining != frame->getFrameLength()) {
                        closeAsync();
                    }
                    drop = true;
                }
            }

            if (drop) {
                freeMessage(subThreadMsg);
                queue.erase(it);
            }
        }
    }

    // Asked again at every pass, written or not: a message posted meanwhile, or a close, is
    // served at the connection's next chance to write.
    if (_wsInstance != nullptr) {
        s_lws->lws_callback_on_writable(_wsInstance);
    }
    return 0;
}

int WebSocket::onClientReceivedData(void* in, ssize_t len)
{
    if (in != nullptr && len > 0) {
        if (_receivedData.size() + static_cast<size_t>(len) > s_receivedMessageLimit.load()) {
            _receivedData = std::vector<char>();
            _receivedData.reserve(4096);
            static const char reason[] = "message too large";
            s_lws->lws_close_reason(_wsInstance, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE,
                                    reinterpret_cast<unsigned char*>(const_cast<char*>(reason)), sizeof(reason) - 1);
            return -1;
        }
        _receivedData.insert(_receivedData.end(), static_cast<char*>(in), static_cast<char*>(in) + len);
    }

    if (s_lws->lws_remaining_packet_payload(_wsInstance) > 0 || !s_lws->lws_is_final_fragment(_wsInstance)) {
        return 0;
    }

    auto message = std::make_shared<std::vector<char>>(std::move(_receivedData));
    _receivedData = std::vector<char>();
    _receivedData.reserve(4096);

    const bool isBinary = s_lws->lws_frame_is_binary(_wsInstance) != 0;
    const ssize_t length = static_cast<ssize_t>(message->size());
    if (!isBinary) {
        message->push_back('\0');
    }

    queueForMainThread([this, message, length, isBinary]() {
        Data data;
        data.bytes = message->data();
        data.len = length;
        data.issued = 0;
        data.isBinary = isBinary;
        data.ext = nullptr;
        if (_delegate != nullptr) {
            _delegate->onMessage(this, data);
        }
    });
    return 0;
}

} // namespace network
} // namespace netlib
