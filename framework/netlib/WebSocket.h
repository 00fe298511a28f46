#pragma once
// A WebSocket client over libwebsockets. Every socket of the process shares one service
// thread and one library context; the owner's thread hands work to the service thread
// through a message list, and the service thread reports opening, messages, errors and
// closing to the socket's delegate on the main thread through the scheduler.
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct lws;
struct lws_protocols;
struct lws_vhost;

namespace netlib {
namespace network {

class WsThreadHelper;
class WebSocketFrame;

class WebSocket {
public:
    // Outgoing messages are cut into frames of at most this many payload bytes.
    static constexpr ssize_t kMaxFramePayload = 65536;
    // An incoming message, fragments joined, may not grow beyond this: the connection is
    // closed with status 1009 instead of buffering without end.
    static constexpr size_t kMaxReceivedMessage = 16 * 1024 * 1024;
    // The limit in force for every socket (kMaxReceivedMessage unless changed).
    static void setReceivedMessageLimit(size_t bytes);
    static size_t getReceivedMessageLimit();

    WebSocket();
    virtual ~WebSocket();

    // One message. A received text message has one zero byte after its bytes, not counted
    // in len.
    struct Data {
        Data() : bytes(nullptr), len(0), issued(0), isBinary(false), ext(nullptr) {}
        char* bytes;
        ssize_t len;
        ssize_t issued;
        bool isBinary;
        void* ext;
    };

    enum class ErrorCode {
        CONNECTION_FAILURE = 1,
    };

    enum class State {
        CONNECTING = 0,
        OPEN = 1,
        CLOSING = 2,
        CLOSED = 3,
    };

    // Called on the main thread.
    class Delegate {
    public:
        virtual ~Delegate() {}
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // False for an empty URL. A CA file is trusted in addition to the system store; the
    // peer and its host name are always verified for wss.
    bool init(Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols = nullptr,
              const std::string& caFilePath = "");

    // Ignored unless OPEN.
    void send(const std::string& message);
    void send(const unsigned char* binaryMsg, unsigned int len);

    // Returns after the delegate's onClose has run on this thread.
    void close();
    // onClose arrives on the main thread later.
    void closeAsync();

    State getReadyState();
    const std::string& getUrl() const { return _url; }
    const std::string& getProtocol() const { return _selectedProtocol; }
    Delegate* getDelegate() const { return _delegate; }

    static void closeAllConnections();

private:
    friend class WsThreadHelper;
    friend class WebSocketCallbackWrapper;

    // Service thread.
    int onSocketCallback(struct lws* wsi, int reason, void* in, ssize_t len);
    void onClientOpenConnectionRequest();
    int onClientWritable();
    int onClientReceivedData(void* in, ssize_t len);
    int onConnectionOpened();
    int onConnectionError();
    int onConnectionClosed();
    struct lws_vhost* createVhost(struct lws_protocols* protocols, int& sslConnection);

    // Runs fn on the main thread unless the socket has been destroyed by then.
    void queueForMainThread(std::function<void()> fn);
    // Delivers onClose once, whichever of the close paths gets there first.
    void reportClose();

    std::mutex _readyStateMutex;
    State _readyState;
    std::string _url;
    std::vector<char> _receivedData;
    struct lws* _wsInstance;
    struct lws_protocols* _lwsProtocols;
    std::string _clientSupportedProtocols;
    std::string _selectedProtocol;
    std::shared_ptr<std::atomic<bool>> _isDestroyed;
    Delegate* _delegate;
    std::mutex _closeMutex;
    std::condition_variable _closeCondition;
    bool _closeSignalled;
    std::string _caFilePath;
    // The CA file's full path, found on the owner's thread before the service thread needs it.
    std::string _resolvedCaFile;
    std::atomic<int> _closeState;

    // Process-unique, so a message or callback meant for a destroyed socket is never taken
    // for a new one built at the same address.
    uint64_t _serial;
    // Set once the owner gave up the connection before it was made: the open is skipped.
    bool _openAbandoned;
    std::atomic<bool> _closeReported;
};

} // namespace network
} // namespace netlib
