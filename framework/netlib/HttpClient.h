#pragma once
// HTTP and HTTPS over libcurl's easy interface, away from the main thread: a queue served
// by one long-lived worker (send), or one short-lived thread per request (sendImmediate).
// Every answer is handed back on the main thread through the network manager's scheduler.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/netlib/HttpRequest.h"
#include "framework/netlib/HttpResponse.h"

namespace netlib {

class Scheduler;

namespace network {

class CURLRaii;

// libcurl write functions: append size * count bytes to the byte vector given as user data.
size_t writeData(void* ptr, size_t size, size_t nmemb, void* stream);
size_t writeHeaderData(void* ptr, size_t size, size_t nmemb, void* stream);

class HttpClient {
public:
    static const int RESPONSE_BUFFER_SIZE = 256;

    static HttpClient* getInstance();
    // Stops the worker (when it reaches the stop request) and drops undelivered work; the
    // client itself goes once its last thread and its last pending delivery are done.
    static void destroyInstance();

    // A null name keeps the cookies in the writable folder's "cookieFile.txt".
    void enableCookies(const char* cookieFile);
    const std::string& getCookieFilename();

    // A CA certificate file trusted in addition to the system's; peer and host name are
    // always verified.
    void setSSLVerification(const std::string& caFile);
    const std::string& getSSLVerification();

    void setTimeoutForConnect(int value);
    int getTimeoutForConnect();
    void setTimeoutForRead(int value);
    int getTimeoutForRead();

    // Queued for the worker; a null request only starts the worker.
    void send(HttpRequest* request);
    // On a thread of its own; returns at once.
    void sendImmediate(HttpRequest* request);

    // Performs the transfer of the response's request and fills the response.
    void processResponse(HttpResponse* response, char* responseMessage);
    // Main thread: delivers the oldest queued response.
    void dispatchResponseCallbacks();

    virtual ~HttpClient();

private:
    friend class CURLRaii;

    HttpClient();

    // Copies taken under their locks, for transfers running on other threads.
    std::string cookieFileForTransfer();
    std::string caFileForTransfer();

    bool lazyInitThreadSemaphore();
    void networkThread();
    void networkThreadAlone(HttpRequest* request, HttpResponse* response);
    void increaseThreadCount();
    void decreaseThreadCountAndMayDeleteThis();
    // Calls the request's callback on the main thread.
    void deliver(HttpResponse* response);
    // Queues fn for the main thread; false when the client has been told to stop.
    bool queueForMainThread(HttpResponse* response, bool immediate);

    bool _isInited;
    // send may come from several threads at once (the facade may be called from any): one
    // of them starts the worker.
    std::mutex _isInitedMutex;

    int _timeoutForConnect;
    std::mutex _timeoutForConnectMutex;

    int _timeoutForRead;
    std::mutex _timeoutForReadMutex;

    int _threadCount;
    std::mutex _threadCountMutex;

    Scheduler* _scheduler;
    std::mutex _schedulerMutex;

    std::vector<HttpRequest*> _requestQueue;
    std::mutex _requestQueueMutex;

    std::vector<HttpResponse*> _responseQueue;
    std::mutex _responseQueueMutex;

    std::string _cookieFilename;
    std::mutex _cookieFileMutex;

    std::string _sslCaFilename;
    std::mutex _sslCaFileMutex;

    std::condition_variable_any _sleepCondition;

    char _responseMessage[RESPONSE_BUFFER_SIZE];

    HttpRequest* _requestSentinel;
};

} // namespace network
} // namespace netlib
