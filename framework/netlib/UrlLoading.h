#pragma once
// The URL-loading layer under the downloader back end and the asynchronous connection: one
// HTTP(S) transfer over libcurl on a worker thread of its own, whose events (answer, body
// chunks or bytes written, completion) reach a listener on the main thread through the
// network manager's scheduler, in the order they happened. TLS verifies peer and host name
// against the system store, plus an extra CA file when one is set for the process, or against
// one pinned certificate only. Protocol classes registered with the layer are asked first
// whether they take a request instead of the network.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace netlib {

class Scheduler;

namespace network {

// The error object of the URL-loading layer.
struct UrlError {
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;
};

// Error domain and codes of the loading layer, in the numbering the callers expect.
extern const char* const kUrlErrorDomain; // "NSURLErrorDomain"
enum UrlErrorCode : int {
    kUrlErrorUnknown = -1,
    kUrlErrorCancelled = -999,
    kUrlErrorBadURL = -1000,
    kUrlErrorTimedOut = -1001,
    kUrlErrorUnsupportedURL = -1002,
    kUrlErrorCannotFindHost = -1003,
    kUrlErrorCannotConnectToHost = -1004,
    kUrlErrorNetworkConnectionLost = -1005,
    kUrlErrorTooManyRedirects = -1007,
    kUrlErrorBadServerResponse = -1011,
    kUrlErrorDataLengthExceedsMaximum = -1103,
    kUrlErrorSecureConnectionFailed = -1200,
    kUrlErrorServerCertificateUntrusted = -1202,
    kUrlErrorCannotCreateFile = -3000,
    kUrlErrorCannotWriteToFile = -3003,
};

// The loading layer's error for a libcurl result, with libcurl's own message as description.
UrlError urlErrorFromCurl(int curlCode, const std::string& message);

// A CA file trusted in addition to the system store by every transfer of this layer (the
// stand-in of a root installed in the device's trust settings); empty for none.
void setUrlLoadingExtraCaFile(const std::string& caFile);
std::string urlLoadingExtraCaFile();

struct UrlRequest {
    std::string url;
    std::string method = "GET";
    std::vector<std::string> headers; // complete lines, "Name: value"
    std::string body;
    unsigned timeoutSeconds = 0; // 0: the layer's default
    // Memory transfers: a body announced or grown beyond this many bytes ends the transfer
    // with kUrlErrorDataLengthExceedsMaximum; 0 for no bound.
    int64_t maxBodyBytes = 0;
    // Cookies set by answers are kept for the process and sent with later requests that
    // handle cookies too (the shared loader's cookie store).
    bool handleCookies = false;
};

struct UrlResponse {
    long statusCode = 0;
    std::vector<std::pair<std::string, std::string>> headerFields;
    int64_t expectedContentLength = -1; // -1 when the answer does not say
};

// ---- Protocol classes
//
// A class registered with the loading layer is asked, latest registered first, whether it
// takes a request (from the thread that starts the transfer, so the answer must be safe from
// any thread). The first that does gets the request, made canonical by it, in a new instance
// of its own instead of the network. The instances have no way to answer a request, so a
// taken request ends by its requester: cancelled, or timed out (kUrlErrorTimedOut) once its
// time-out has passed on the scheduler's clock.
class UrlProtocol {
public:
    virtual ~UrlProtocol() = default;
    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;
};

struct UrlProtocolClass {
    std::string name;
    std::function<bool(const UrlRequest&)> canInitWithRequest;
    // Null: the request unchanged.
    std::function<UrlRequest(const UrlRequest&)> canonicalRequestForRequest;
    std::function<std::unique_ptr<UrlProtocol>(const UrlRequest&)> create;
};

// False (and nothing changes) for a class without a name, claim test or factory, or with the
// name of one registered already.
bool registerUrlProtocolClass(const UrlProtocolClass& protocolClass);
void unregisterUrlProtocolClass(const std::string& name);
// Names of the registered classes, latest first.
std::vector<std::string> registeredUrlProtocolClasses();

// Main-thread receiver of one transfer's events.
class UrlTransferListener {
public:
    virtual ~UrlTransferListener() = default;
    virtual void transferDidReceiveResponse(const UrlResponse& response) = 0;
    // Memory transfers: one body chunk.
    virtual void transferDidReceiveData(std::vector<uint8_t>&& chunk) = 0;
    // File transfers: bytes written in this step, in all (resume offset included), and the
    // expected total (-1 unknown).
    virtual void transferDidWriteData(int64_t written, int64_t totalWritten, int64_t totalExpected) = 0;
    // File transfers resumed from earlier bytes that the server agreed to continue.
    virtual void transferDidResumeAtOffset(int64_t offset, int64_t expectedTotal) = 0;
    // The end: null error on success (an HTTP error status is not an error here).
    virtual void transferDidComplete(const UrlError* error) = 0;
};

class UrlTransfer {
public:
    // file empty: the body goes to the listener in chunks. Otherwise the body is written to
    // that file; with resumeOffset > 0 the file already holds that many bytes and the
    // transfer asks for the rest (a 200 answer instead starts the file over).
    UrlTransfer(UrlRequest request, UrlTransferListener* listener, std::string file = std::string(),
                int64_t resumeOffset = 0);
    // Cancels a running transfer and waits for its thread.
    ~UrlTransfer();

    UrlTransfer(const UrlTransfer&) = delete;
    UrlTransfer& operator=(const UrlTransfer&) = delete;

    // Pins the server's certificate: the DER certificate given becomes the only trust anchor.
    void setPinnedCertificateDer(std::vector<uint8_t> der) { _pinnedDer = std::move(der); }

    // Main thread. Hands the request to the first registered protocol class that takes it,
    // else starts the worker; once only. False when no scheduler is there to deliver.
    bool start();
    bool started() const { return _thread.joinable() || _claimed; }
    // Whether a protocol class took the request.
    bool claimed() const { return _claimed; }
    // Main thread: stops the transfer, waits for the worker and delivers nothing more.
    void cancel();

    const UrlRequest& request() const { return _request; }
    const std::string& file() const { return _file; }

    // The listener's view, shared with queued deliveries so that a closed channel drops them.
    struct Channel {
        UrlTransferListener* listener = nullptr; // main thread only; null once closed
    };

private:
    void run();
    void post(std::function<void(UrlTransferListener*)> event);
    bool startClaimed();
    void stopClaimed();

    UrlRequest _request;
    std::string _file;
    int64_t _resumeOffset;
    std::vector<uint8_t> _pinnedDer;
    std::shared_ptr<Channel> _channel;
    Scheduler* _scheduler = nullptr;
    std::unique_ptr<UrlProtocol> _protocol; // while a taken request is pending
    bool _claimed = false;
    std::atomic<bool> _cancelled{false};
    std::thread _thread;

    friend struct UrlTransferWorker;
};

} // namespace network
} // namespace netlib
