/*
 * Runs HTTP transfers on background threads and brings their results back to the main thread. send
 * puts a request in a queue that networkThread empties in order, while sendImmediate starts
 * networkThreadAlone with its own response; both go through processResponse, which sets up one
 * libcurl handle in CURLRaii and fills the response. queueForMainThread then schedules deliver,
 * which calls the request's callback. The client's lifetime rests on _threadCount, shared by the
 * instance, its threads and its pending deliveries: whoever brings it to zero deletes the client.
 * References to a request are taken in pairs, one held through the response and one for the send
 * call, and each exit path must drop both.
 */
#include "framework/netlib/HttpClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "framework/netlib/FileUtils.h"
#include "framework/netlib/NetLibraries.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/Scheduler.h"

namespace netlib {
namespace network {

namespace {

std::mutex s_instanceMutex;
// Guarded by s_instanceMutex. Null before the first getInstance and again after destroyInstance,
// so a later getInstance builds a new client even while the old one is still finishing its work.
HttpClient* s_pHttpClient = nullptr;

typedef size_t (*write_callback)(void* ptr, size_t size, size_t nmemb, void* stream);

// Adds the configured CA file to the store libcurl has already filled with the system's
// certificates: a custom CA extends trust, it never replaces the system store.
CURLcode addCaFileToStore(CURL* /*curl*/, void* sslctx, void* parm)
{
    const char* caFile = static_cast<const char*>(parm);
    SSL_CTX* ctx = static_cast<SSL_CTX*>(sslctx);
    const SslLibrary* ssl = sslLibrary();
    // OpenSSL returns 1 only when the file was loaded. Any other result makes libcurl fail the
    // transfer, so a bad CA file shows up as an error instead of being passed over.
    if (ssl == nullptr || ssl->SSL_CTX_load_verify_locations(ctx, caFile, nullptr) != 1) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

} // namespace

// ---- request and response ----------------------------------------------------------------

HttpRequest::HttpRequest() : _requestType(Type::UNKNOWN), _pTarget(nullptr), _pSelector(nullptr) {}

HttpRequest::~HttpRequest()
{
    // A request that uses the function callback has no target, so null is normal here.
    if (_pTarget != nullptr) {
        _pTarget->release();
    }
}

void HttpRequest::setRequestData(const char* buffer, size_t len)
{
    // The body is copied, so the caller may free its buffer at once. A null pointer or zero length
    // empties the body, after which getRequestData returns null and the size is 0.
    if (buffer == nullptr || len == 0) {
        _requestData.clear();
        return;
    }
    _requestData.assign(buffer, buffer + len);
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector)
{
    _pTarget = target;
    _pSelector = selector;
}

HttpResponse::HttpResponse(HttpRequest* request) : _pHttpRequest(request), _succeed(false), _responseCode(-1)
{
    // The worker passes null here and supplies the request later through adoptHttpRequest. Either
    // way the response ends up with one reference, which the destructor gives back.
    if (_pHttpRequest != nullptr) {
        _pHttpRequest->retain();
    }
}

HttpResponse::~HttpResponse()
{
    if (_pHttpRequest != nullptr) {
        _pHttpRequest->release();
    }
}

// ---- write functions ---------------------------------------------------------------------

size_t writeData(void* ptr, size_t size, size_t nmemb, void* stream)
{
    // libcurl calls this many times for one body, so each piece is appended. Returning a number
    // other than the bytes offered would make libcurl abort the transfer with a write error.
    auto* recvBuffer = static_cast<std::vector<char>*>(stream);
    const size_t sizes = size * nmemb;
    recvBuffer->insert(recvBuffer->end(), static_cast<char*>(ptr), static_cast<char*>(ptr) + sizes);
    return sizes;
}

size_t writeHeaderData(void* ptr, size_t size, size_t nmemb, void* stream)
{
    // Called once per header line, status line included. When redirects are followed, the lines of
    // each answer along the way pile up in the same vector, the final answer's last.
    auto* recvBuffer = static_cast<std::vector<char>*>(stream);
    const size_t sizes = size * nmemb;
    recvBuffer->insert(recvBuffer->end(), static_cast<char*>(ptr), static_cast<char*>(ptr) + sizes);
    return sizes;
}

// ---- one easy handle ---------------------------------------------------------------------

class CURLRaii {
public:
    // _lib is declared before _curl and so is set first, which the second initializer relies on.
    // Without the library or a handle, _curl is null, init returns false and processResponse never
    // reaches perform.
    CURLRaii() : _lib(curlLibrary()), _curl(_lib != nullptr ? _lib->easy_init() : nullptr), _headers(nullptr) {}

    ~CURLRaii()
    {
        // The handle goes before the header list, because libcurl keeps only a pointer to the
        // list. Cleaning up the handle is also the moment libcurl writes the cookie jar file.
        if (_curl != nullptr) {
            _lib->easy_cleanup(_curl);
        }
        if (_headers != nullptr) {
            _lib->slist_free_all(_headers);
        }
    }

    CURLRaii(const CURLRaii&) = delete;
    CURLRaii& operator=(const CURLRaii&) = delete;

    // libcurl reads the value as the type the option calls for, without conversion. Numbers must
    // therefore be passed as long, hence the casts and the 1L literals at the calls.
    template <class T>
    bool setOption(CURLoption option, T data)
    {
        return _lib->easy_setopt(_curl, option, data) == CURLE_OK;
    }

    bool init(HttpClient* client, HttpRequest* request, write_callback callback, void* stream,
              write_callback headerCallback, void* headerStream, char* errorBuffer)
    {
        if (_curl == nullptr) {
            return false;
        }
        // libcurl keeps this pointer and may write up to CURL_ERROR_SIZE bytes to it, so the
        // buffer must outlive the handle. It is set first so that later failures can be described.
        if (!setOption(CURLOPT_ERRORBUFFER, errorBuffer)) {
            return false;
        }
        // The time-outs of the client this transfer belongs to: asking for the process-wide
        // client here would create a fresh one once the old one has been told to stop.
        if (!setOption(CURLOPT_TIMEOUT, static_cast<long>(client->getTimeoutForRead()))) {
            return false;
        }
        // CURLOPT_TIMEOUT, set above, limits the whole transfer in seconds, connecting included.
        // With the defaults, a connection may take 30 of the 60 seconds allowed in total.
        if (!setOption(CURLOPT_CONNECTTIMEOUT, static_cast<long>(client->getTimeoutForConnect()))) {
            return false;
        }

        // The peer certificate and the host name are always verified, against the system
        // store; a configured CA file is trusted in addition.
        setOption(CURLOPT_SSL_VERIFYPEER, 1L);
        setOption(CURLOPT_SSL_VERIFYHOST, 2L);
        // Kept in a member because CURLOPT_SSL_CTX_DATA stores the bare pointer, and
        // addCaFileToStore reads it during the handshake, long after init has returned.
        _caFile = client->caFileForTransfer();
        if (!_caFile.empty()) {
            const bool extended = setOption(CURLOPT_SSL_CTX_FUNCTION, &addCaFileToStore) &&
                                  setOption(CURLOPT_SSL_CTX_DATA, static_cast<void*>(_caFile.data()));
            if (!extended) {
                // A TLS back end without a context hook: the file becomes the trust anchor,
                // still with every check on.
                setOption(CURLOPT_CAINFO, _caFile.c_str());
            }
        }

        // Keeps libcurl from using signals for its time-outs, which would not work well with
        // transfers running on several threads.
        setOption(CURLOPT_NOSIGNAL, 1L);
        setOption(CURLOPT_ACCEPT_ENCODING, "");

        for (const auto& header : request->getHeaders()) {
            // slist_append returns null on failure and leaves the old list intact. The result is
            // checked before _headers changes, so the destructor can still free the lines added so
            // far.
            curl_slist* appended = _lib->slist_append(_headers, header.c_str());
            if (appended == nullptr) {
                return false;
            }
            _headers = appended;
        }
        if (_headers != nullptr && !setOption(CURLOPT_HTTPHEADER, _headers)) {
            return false;
        }

        // A local copy is enough, as libcurl copies string options. The same file is read for
        // stored cookies and later written back; with no name set, both options are skipped.
        const std::string cookieFile = client->cookieFileForTransfer();
        if (!cookieFile.empty()) {
            if (!setOption(CURLOPT_COOKIEFILE, cookieFile.c_str())) {
                return false;
            }
            if (!setOption(CURLOPT_COOKIEJAR, cookieFile.c_str())) {
                return false;
            }
        }

        return setOption(CURLOPT_URL, request->getUrl()) && setOption(CURLOPT_WRITEFUNCTION, callback) &&
               setOption(CURLOPT_WRITEDATA, stream) && setOption(CURLOPT_HEADERFUNCTION, headerCallback) &&
               setOption(CURLOPT_HEADERDATA, headerStream);
    }

    // Succeeds for a completed transfer with a code from 200 to 299; the code read is kept
    // whatever it is.
    bool perform(long* responseCode, char* errorBuffer)
    {
        // Blocks the calling thread until the transfer ends; the write functions run inside this
        // call.
        const CURLcode code = _lib->easy_perform(_curl);
        if (code != CURLE_OK) {
            // Some refusals (an address libcurl cannot parse, say) leave the buffer empty:
            // the caller still learns why the request failed.
            if (errorBuffer[0] == '\0') {
                std::snprintf(errorBuffer, CURL_ERROR_SIZE, "%s", _lib->easy_strerror(code));
            }
            return false;
        }
        if (_lib->easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, responseCode) != CURLE_OK) {
            return false;
        }
        // A POST answered with 302 returns false here, since only GET and DELETE follow redirects,
        // yet the caller still gets 302 in responseCode.
        return *responseCode >= 200 && *responseCode < 300;
    }

private:
    const CurlLibrary* _lib;
    CURL* _curl;
    curl_slist* _headers;
    std::string _caFile;
};

// ---- the client --------------------------------------------------------------------------

HttpClient* HttpClient::getInstance()
{
    std::lock_guard<std::mutex> lock(s_instanceMutex);
    if (s_pHttpClient == nullptr) {
        s_pHttpClient = new (std::nothrow) HttpClient();
    }
    return s_pHttpClient;
}

void HttpClient::destroyInstance()
{
    HttpClient* client = nullptr;
    {
        // The pointer is taken and cleared in one locked step, so of two simultaneous calls only
        // one gets the client and the other returns below.
        std::lock_guard<std::mutex> lock(s_instanceMutex);
        client = s_pHttpClient;
        s_pHttpClient = nullptr;
    }
    if (client == nullptr) {
        return;
    }
    {
        // Once this block ends, queueForMainThread finds a null scheduler and returns false, so
        // transfers that finish later drop their references instead of scheduling a delivery.
        std::lock_guard<std::mutex> lock(client->_schedulerMutex);
        if (client->_scheduler != nullptr) {
            client->_scheduler->unscheduleAllForTarget(client);
            client->_scheduler->release();
        }
        client->_scheduler = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(client->_requestQueueMutex);
        client->_requestQueue.push_back(client->_requestSentinel);
        // Retained under the queue lock: the worker needs that lock to take the sentinel out, so
        // it cannot release this reference before it exists.
        client->_requestSentinel->retain();
    }
    client->_sleepCondition.notify_one();
    // Gives back the count the constructor took. That count has kept the client alive up to here,
    // so nothing may touch the client after this line.
    client->decreaseThreadCountAndMayDeleteThis();
}

HttpClient::HttpClient()
    : _isInited(false),
      _timeoutForConnect(30),
      _timeoutForRead(60),
      _threadCount(0),
      _scheduler(nullptr),
      _requestSentinel(new HttpRequest())
{
    std::memset(_responseMessage, 0, sizeof(_responseMessage));
    NetworkMgr* manager = NetworkMgr::getInstance();
    // Without a manager the scheduler stays null: transfers still run, but their results are
    // dropped in queueForMainThread.
    _scheduler = manager != nullptr ? manager->getScheduler() : nullptr;
    // Held: the runtime's manager, and its scheduler with it, goes when the library is
    // unloaded, and a worker may still queue a response then.
    if (_scheduler != nullptr) {
        _scheduler->retain();
    }
    // The instance's own count. A typical life: 1 here, 2 once the worker starts, 1 after
    // destroyInstance, 0 when the worker leaves its loop, which deletes the client.
    increaseThreadCount();
}

HttpClient::~HttpClient()
{
    // Holds what the worker never took: requests queued behind the sentinel, or the sentinel
    // itself if no worker was ever started.
    for (HttpRequest* request : _requestQueue) {
        if (request != _requestSentinel) {
            // The queue's reference and the one send took: nothing will dispatch it.
            request->release();
            request->release();
        } else {
            request->release();
        }
    }
    _requestQueue.clear();
    for (HttpResponse* response : _responseQueue) {
        // Read before the response is released, since that release may destroy the response. The
        // response drops its own hold on the request, and the last line drops the one from send.
        HttpRequest* request = response->getHttpRequest();
        response->release();
        request->release();
    }
    _responseQueue.clear();
    _requestSentinel->release();
}

void HttpClient::enableCookies(const char* cookieFile)
{
    std::lock_guard<std::mutex> lock(_cookieFileMutex);
    if (cookieFile != nullptr) {
        _cookieFilename = cookieFile;
    } else {
        _cookieFilename = FileUtils::getInstance()->getWritablePath() + "cookieFile.txt";
    }
}

const std::string& HttpClient::getCookieFilename()
{
    std::lock_guard<std::mutex> lock(_cookieFileMutex);
    return _cookieFilename;
}

std::string HttpClient::cookieFileForTransfer()
{
    std::lock_guard<std::mutex> lock(_cookieFileMutex);
    return _cookieFilename;
}

std::string HttpClient::caFileForTransfer()
{
    std::lock_guard<std::mutex> lock(_sslCaFileMutex);
    return _sslCaFilename;
}

void HttpClient::setSSLVerification(const std::string& caFile)
{
    std::lock_guard<std::mutex> lock(_sslCaFileMutex);
    _sslCaFilename = caFile;
}

const std::string& HttpClient::getSSLVerification()
{
    std::lock_guard<std::mutex> lock(_sslCaFileMutex);
    return _sslCaFilename;
}

void HttpClient::setTimeoutForConnect(int value)
{
    // Takes effect with the next transfer, as init reads the value once for each handle.
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    _timeoutForConnect = value;
}

int HttpClient::getTimeoutForConnect()
{
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    return _timeoutForConnect;
}

void HttpClient::setTimeoutForRead(int value)
{
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    _timeoutForRead = value;
}

int HttpClient::getTimeoutForRead()
{
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    return _timeoutForRead;
}

void HttpClient::increaseThreadCount()
{
    std::lock_guard<std::mutex> lock(_threadCountMutex);
    ++_threadCount;
}

void HttpClient::decreaseThreadCountAndMayDeleteThis()
{
    bool needDeleteThis = false;
    {
        std::lock_guard<std::mutex> lock(_threadCountMutex);
        --_threadCount;
        needDeleteThis = _threadCount == 0;
    }
    // The delete happens after the lock is gone, because the mutex is a member and must not be
    // destroyed while held. Callers must treat this call as their last use of the client.
    if (needDeleteThis) {
        delete this;
    }
}

// Starts the single worker on first use. The flag is tested and set under one lock, so
// simultaneous calls to send cannot start two.
bool HttpClient::lazyInitThreadSemaphore()
{
    {
        std::lock_guard<std::mutex> lock(_isInitedMutex);
        if (_isInited) {
            return true;
        }
        // The worker's count is taken before it starts, so a destroyInstance that comes
        // first cannot free the client under it.
        increaseThreadCount();
        // std::thread throws system_error when no thread can be created. _isInited is then still
        // false, so the next send tries again.
        try {
            std::thread(&HttpClient::networkThread, this).detach();
            _isInited = true;
            return true;
        } catch (const std::system_error&) {
        }
    }
    // Returns the count taken for the thread that did not start. It stands outside the block
    // because it may delete the client, and _isInitedMutex with it.
    decreaseThreadCountAndMayDeleteThis();
    return false;
}

void HttpClient::send(HttpRequest* request)
{
    // If the worker cannot start, the request is neither retained nor queued, and its callback is
    // not called.
    if (!lazyInitThreadSemaphore()) {
        return;
    }
    if (request == nullptr) {
        return;
    }
    // One reference for send, one for the queue; the worker keeps the queue's one for the
    // response it builds, so no count is touched off the main thread while others may.
    request->retain();
    request->retain();
    {
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _requestQueue.push_back(request);
    }
    _sleepCondition.notify_one();
}

void HttpClient::sendImmediate(HttpRequest* request)
{
    if (request == nullptr) {
        return;
    }
    // This reference belongs to the call and the response's constructor takes the second, so the
    // thread starts with the same pair that send gives the worker.
    request->retain();
    HttpResponse* response = new (std::nothrow) HttpResponse(request);
    if (response == nullptr) {
        request->release();
        return;
    }
    // Counted before the thread starts, so the client cannot be deleted between the launch and the
    // thread's first step.
    increaseThreadCount();
    try {
        std::thread(&HttpClient::networkThreadAlone, this, request, response).detach();
    } catch (const std::system_error&) {
        response->release();
        request->release();
        decreaseThreadCountAndMayDeleteThis();
    }
}

void HttpClient::networkThread()
{
    for (;;) {
        HttpRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestQueueMutex);
            // The condition is tested before sleeping and after each wake-up, so a request queued
            // before the worker got here is not missed and a spurious wake-up does no harm.
            _sleepCondition.wait(lock, [this] { return !_requestQueue.empty(); });
            request = _requestQueue.front();
            _requestQueue.erase(_requestQueue.begin());
        }

        // Recognised by its address. The queue is served from the front, so requests queued before
        // the stop request are still transferred, though their results are no longer delivered.
        if (request == _requestSentinel) {
            // The queue's reference of the stop request; the client owns the other.
            request->release();
            break;
        }

        HttpResponse* response = new (std::nothrow) HttpResponse(nullptr);
        // With no response to carry the result, both references are dropped here and the worker
        // moves on to the next request.
        if (response == nullptr) {
            request->release();
            request->release();
            continue;
        }
        // The queue's reference becomes the response's hold on its request.
        response->adoptHttpRequest(request);
        // libcurl does not clear the buffer for a transfer that fails before it starts: the
        // last request's reason would be this one's.
        std::memset(_responseMessage, 0, sizeof(_responseMessage));
        processResponse(response, _responseMessage);

        if (!queueForMainThread(response, false)) {
            response->release();
            request->release();
        }
    }
    decreaseThreadCountAndMayDeleteThis();
}

void HttpClient::networkThreadAlone(HttpRequest* request, HttpResponse* response)
{
    // A local buffer, since several of these threads may run at once; _responseMessage belongs to
    // the one worker.
    char responseMessage[RESPONSE_BUFFER_SIZE];
    std::memset(responseMessage, 0, sizeof(responseMessage));
    processResponse(response, responseMessage);
    if (!queueForMainThread(response, true)) {
        // Nobody will deliver it: the references go here, on the only thread that holds them.
        response->release();
        request->release();
    }
    decreaseThreadCountAndMayDeleteThis();
}

bool HttpClient::queueForMainThread(HttpResponse* response, bool immediate)
{
    // Held until the work is handed over, so destroyInstance cannot release the scheduler halfway
    // through. The response queue's lock is taken inside this one; keep that order.
    std::lock_guard<std::mutex> lock(_schedulerMutex);
    if (_scheduler == nullptr) {
        return false;
    }
    // Every pending delivery holds the client like a thread does: a delivery that runs
    // after destroyInstance still finds it.
    increaseThreadCount();
    // An immediate response travels as an argument of its own delivery and skips _responseQueue,
    // so it may overtake queued ones.
    if (immediate) {
        _scheduler->performFunctionWithParamInMainTheard(
            [](void** args, int /*count*/) {
                auto* client = static_cast<HttpClient*>(args[0]);
                auto* resp = static_cast<HttpResponse*>(args[1]);
                auto* req = static_cast<HttpRequest*>(args[2]);
                // The callback needs all three objects, so the references go afterwards. The
                // client's count goes last because that step may delete the client.
                client->deliver(resp);
                resp->release();
                req->release();
                client->decreaseThreadCountAndMayDeleteThis();
            },
            3, this, response, response->getHttpRequest(), nullptr);
    } else {
        {
            std::lock_guard<std::mutex> queueLock(_responseQueueMutex);
            // Queued before the delivery is scheduled, so the delivery finds it. The scheduled
            // function names no response: it takes the oldest, and one is scheduled for each
            // response pushed.
            _responseQueue.push_back(response);
        }
        _scheduler->performFunctionInMainThread([this]() {
            dispatchResponseCallbacks();
            decreaseThreadCountAndMayDeleteThis();
        });
    }
    return true;
}

void HttpClient::dispatchResponseCallbacks()
{
    HttpResponse* response = nullptr;
    {
        std::lock_guard<std::mutex> lock(_responseQueueMutex);
        // This method is public, so it may be called when nothing is waiting.
        if (_responseQueue.empty()) {
            return;
        }
        response = _responseQueue.front();
        _responseQueue.erase(_responseQueue.begin());
    }
    HttpRequest* request = response->getHttpRequest();
    // Runs with the queue unlocked, so a slow callback does not hold up the worker, and a callback
    // may send another request.
    deliver(response);
    response->release();
    request->release();
}

void HttpClient::deliver(HttpResponse* response)
{
    HttpRequest* request = response->getHttpRequest();
    const ccHttpRequestCallback& callback = request->getCallback();
    Ref* target = request->getTarget();
    SEL_HttpResponse selector = request->getSelector();
    // The function callback wins when both forms are set. With neither, the result is dropped
    // without notice and the caller releases it as usual.
    if (callback) {
        callback(this, response);
    } else if (target != nullptr && selector != nullptr) {
        (target->*selector)(this, response);
    }
}

void HttpClient::processResponse(HttpResponse* response, char* responseMessage)
{
    HttpRequest* request = response->getHttpRequest();
    // Stays -1 unless a finished transfer yields a status, so a time-out or a failed setup reports
    // -1.
    long responseCode = -1;
    bool retValue = false;
    bool transferred = true;

    CURLRaii curl;
    bool ok = false;
    switch (request->getRequestType()) {
    case HttpRequest::Type::GET:
        ok = curl.init(this, request, writeData, response->getResponseData(), writeHeaderData,
                       response->getResponseHeader(), responseMessage) &&
             curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
        break;
    case HttpRequest::Type::POST:
        // The body is not copied by libcurl, so the request's data must stay unchanged until the
        // transfer ends. The explicit size lets a body contain zero bytes, where libcurl would
        // otherwise stop at the first one.
        ok = curl.init(this, request, writeData, response->getResponseData(), writeHeaderData,
                       response->getResponseHeader(), responseMessage) &&
             curl.setOption(CURLOPT_POST, 1L) &&
             curl.setOption(CURLOPT_POSTFIELDS, static_cast<const char*>(request->getRequestData())) &&
             curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(request->getRequestDataSize()));
        break;
    case HttpRequest::Type::PUT:
        // POSTFIELDS makes libcurl send a body as for POST, and CUSTOMREQUEST only replaces the
        // method word in the request line.
        ok = curl.init(this, request, writeData, response->getResponseData(), writeHeaderData,
                       response->getResponseHeader(), responseMessage) &&
             curl.setOption(CURLOPT_CUSTOMREQUEST, "PUT") &&
             curl.setOption(CURLOPT_POSTFIELDS, static_cast<const char*>(request->getRequestData())) &&
             curl.setOption(CURLOPT_POSTFIELDSIZE, static_cast<long>(request->getRequestDataSize()));
        break;
    case HttpRequest::Type::DELETE:
        ok = curl.init(this, request, writeData, response->getResponseData(), writeHeaderData,
                       response->getResponseHeader(), responseMessage) &&
             curl.setOption(CURLOPT_CUSTOMREQUEST, "DELETE") && curl.setOption(CURLOPT_FOLLOWLOCATION, 1L);
        break;
    default:
        transferred = false;
        break;
    }

    if (transferred) {
        // A setup step that failed leaves ok false, and perform is skipped.
        retValue = ok && curl.perform(&responseCode, responseMessage);
    }

    // Stored for failures too. A 404 gives code 404 and isSucceed false, with the body kept;
    // perform adds no error text, since the transfer itself completed.
    response->setResponseCode(responseCode);
    if (retValue) {
        response->setSucceed(true);
    } else {
        response->setSucceed(false);
        if (!transferred) {
            // Nothing was sent: an answer of "success" would tell the caller a request
            // went through that never left the device.
            response->setErrorBuffer("no transfer: unknown request type");
        } else {
            response->setErrorBuffer(responseMessage);
        }
    }
}

} // namespace network
} // namespace netlib
