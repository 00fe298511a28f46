/*
 * Performs one request, either by handing it to a registered protocol class or by running libcurl
 * on a thread of the transfer's own, and reports to a listener. start() needs a scheduler, then
 * offers the request to the classes, and spawns run() only if none takes it. run() sets up an easy
 * handle whose callbacks work on a UrlTransferWorker on its stack and queue events through post().
 * Those events share a Channel with the transfer, and cancel() empties it so that late ones are
 * dropped. The class registry, the extra CA path and the cookie store belong to the process and
 * have their own locks.
 */
#include "framework/netlib/UrlLoading.h"

#include <cstdio>
#include <functional>

#include "framework/netlib/NetLibraries.h"
#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/Scheduler.h"

namespace netlib {
namespace network {

const char* const kUrlErrorDomain = "NSURLErrorDomain";

namespace {

// Guards s_extraCaFile. run() takes its copy once per transfer, so a change affects only transfers
// whose worker has not read it yet.
std::mutex s_caMutex;
std::string s_extraCaFile;

// The registered protocol classes, latest first. Function-local so that a class can be
// registered from a static initialiser of another file.
struct ProtocolRegistry {
    // Held only to copy or edit the list, not while a claim test or factory runs; those may call
    // back into the registry, which would deadlock on this non-recursive mutex.
    std::mutex mutex;
    std::vector<UrlProtocolClass> classes;
};
ProtocolRegistry& protocolRegistry()
{
    static ProtocolRegistry registry;
    return registry;
}

// Names the time-out timer together with the transfer's address; schedule and unschedule must use
// the same pair.
constexpr const char* kClaimedTimeoutKey = "netlib.UrlTransfer.claimedTimeout";
// A request without its own time-out waits this long, as the network path does.
constexpr unsigned kDefaultTimeoutSeconds = 60;

// One row of the table below. A result without a row is reported as kUrlErrorUnknown.
struct CurlToUrlError {
    CURLcode curl;
    int code;
};

// What each libcurl failure means to a caller of the loading layer.
constexpr CurlToUrlError kCurlErrors[] = {
    {CURLE_UNSUPPORTED_PROTOCOL, kUrlErrorUnsupportedURL},
    {CURLE_URL_MALFORMAT, kUrlErrorBadURL},
    {CURLE_COULDNT_RESOLVE_HOST, kUrlErrorCannotFindHost},
    {CURLE_COULDNT_RESOLVE_PROXY, kUrlErrorCannotFindHost},
    {CURLE_COULDNT_CONNECT, kUrlErrorCannotConnectToHost},
    {CURLE_OPERATION_TIMEDOUT, kUrlErrorTimedOut},
    {CURLE_PARTIAL_FILE, kUrlErrorNetworkConnectionLost},
    {CURLE_RECV_ERROR, kUrlErrorNetworkConnectionLost},
    {CURLE_SEND_ERROR, kUrlErrorNetworkConnectionLost},
    {CURLE_GOT_NOTHING, kUrlErrorNetworkConnectionLost},
    {CURLE_TOO_MANY_REDIRECTS, kUrlErrorTooManyRedirects},
    {CURLE_WEIRD_SERVER_REPLY, kUrlErrorBadServerResponse},
    {CURLE_BAD_CONTENT_ENCODING, kUrlErrorBadServerResponse},
    {CURLE_SSL_CONNECT_ERROR, kUrlErrorSecureConnectionFailed},
    {CURLE_PEER_FAILED_VERIFICATION, kUrlErrorServerCertificateUntrusted},
    {CURLE_SSL_CACERT_BADFILE, kUrlErrorServerCertificateUntrusted},
    {CURLE_SSL_CERTPROBLEM, kUrlErrorServerCertificateUntrusted},
    {CURLE_ABORTED_BY_CALLBACK, kUrlErrorCancelled},
    {CURLE_WRITE_ERROR, kUrlErrorCannotWriteToFile},
};

// Pinning: the given certificate becomes the only anchor of the verification; the system's
// store that libcurl loaded is replaced, not extended.
CURLcode pinAnchor(CURL* /*curl*/, void* sslctx, void* parm)
{
    // The address of the transfer's _pinnedDer. It stays valid through the handshake because the
    // transfer joins its thread before its members go.
    const auto* der = static_cast<const std::vector<uint8_t>*>(parm);
    const CryptoLibrary* crypto = cryptoLibrary();
    const SslLibrary* ssl = sslLibrary();
    if (crypto == nullptr || ssl == nullptr) {
        // Each failure here ends the handshake rather than falling back to the system store, and
        // the caller sees kUrlErrorServerCertificateUntrusted.
        return CURLE_SSL_CACERT_BADFILE;
    }
    // d2i_X509 advances the pointer it is given, so it gets a local one.
    const unsigned char* p = der->data();
    X509* cert = crypto->d2i_X509(nullptr, &p, static_cast<long>(der->size()));
    if (cert == nullptr) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    X509_STORE* store = crypto->X509_STORE_new();
    const bool added = store != nullptr && crypto->X509_STORE_add_cert(store, cert) == 1;
    // A successful add takes its own reference to the certificate, so this one is released in both
    // cases.
    crypto->X509_free(cert);
    if (!added) {
        // Also reached with a null store, which X509_STORE_free accepts.
        crypto->X509_STORE_free(store);
        return CURLE_SSL_CACERT_BADFILE;
    }
    // The context takes ownership of the store and frees the one it had; freeing it here as well
    // would be a double free.
    ssl->SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(sslctx), store);
    return CURLE_OK;
}

CURLcode addExtraCa(CURL* /*curl*/, void* sslctx, void* parm)
{
    const auto* caFile = static_cast<const std::string*>(parm);
    const SslLibrary* ssl = sslLibrary();
    // Adds to the anchors already in the context. A missing or unreadable file fails the
    // connection instead of being ignored.
    if (ssl == nullptr ||
        ssl->SSL_CTX_load_verify_locations(static_cast<SSL_CTX*>(sslctx), caFile->c_str(), nullptr) != 1) {
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

} // namespace

// Looks the code up in kCurlErrors; CURLE_OPERATION_TIMEDOUT, for example, becomes -1001. The
// description is the given message if there is one, else libcurl's text for the code, else a fixed
// text when libcurl itself could not be loaded.
UrlError urlErrorFromCurl(int curlCode, const std::string& message)
{
    UrlError error;
    error.domain = kUrlErrorDomain;
    error.code = kUrlErrorUnknown;
    for (const auto& row : kCurlErrors) {
        if (row.curl == curlCode) {
            error.code = row.code;
            break;
        }
    }
    if (!message.empty()) {
        error.localizedDescription = message;
    } else if (const CurlLibrary* curl = curlLibrary()) {
        error.localizedDescription = curl->easy_strerror(static_cast<CURLcode>(curlCode));
    } else {
        error.localizedDescription = "The network library could not be loaded.";
    }
    return error;
}

void setUrlLoadingExtraCaFile(const std::string& caFile)
{
    std::lock_guard<std::mutex> lock(s_caMutex);
    s_extraCaFile = caFile;
}

std::string urlLoadingExtraCaFile()
{
    std::lock_guard<std::mutex> lock(s_caMutex);
    return s_extraCaFile;
}

bool registerUrlProtocolClass(const UrlProtocolClass& protocolClass)
{
    // A null canonicalRequestForRequest is accepted, since startClaimed() then uses the request
    // unchanged.
    if (protocolClass.name.empty() || !protocolClass.canInitWithRequest || !protocolClass.create) {
        return false;
    }
    ProtocolRegistry& registry = protocolRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const auto& known : registry.classes) {
        if (known.name == protocolClass.name) {
            return false;
        }
    }
    // Inserting at the front gives the asking order: after registering A and then B, B is asked
    // first.
    registry.classes.insert(registry.classes.begin(), protocolClass);
    return true;
}

// An unknown name changes nothing. A transfer that has already copied the list, or holds an
// instance of the class, carries on with it.
void unregisterUrlProtocolClass(const std::string& name)
{
    ProtocolRegistry& registry = protocolRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::erase_if(registry.classes, [&name](const UrlProtocolClass& c) { return c.name == name; });
}

std::vector<std::string> registeredUrlProtocolClasses()
{
    ProtocolRegistry& registry = protocolRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<std::string> names;
    for (const auto& c : registry.classes) {
        names.push_back(c.name);
    }
    return names;
}

namespace {

// The process's cookie store, shared by the transfers that handle cookies; libcurl asks
// for the lock around every use, from whichever worker thread runs.
struct CookieStore {
    // Stays null when libcurl cannot create the share; run() then sends the request without cookie
    // handling.
    CURLSH* share = nullptr;
    std::mutex mutex;
    explicit CookieStore(const CurlLibrary& curl)
    {
        share = curl.share_init();
        if (share != nullptr) {
            // Only cookies are shared; each handle keeps its own connections and DNS cache.
            curl.share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
            curl.share_setopt(share, CURLSHOPT_LOCKFUNC, &lock);
            curl.share_setopt(share, CURLSHOPT_UNLOCKFUNC, &unlock);
            // libcurl passes this address back to lock() and unlock(), so the object must not move
            // or go away while the share is in use.
            curl.share_setopt(share, CURLSHOPT_USERDATA, this);
        }
    }
    static void lock(CURL*, curl_lock_data, curl_lock_access, void* user)
    {
        static_cast<CookieStore*>(user)->mutex.lock();
    }
    static void unlock(CURL*, curl_lock_data, void* user) { static_cast<CookieStore*>(user)->mutex.unlock(); }
};

// The first call builds the store with its library; later calls only return the share, and C++
// makes concurrent first calls wait for one construction.
CURLSH* sharedCookies(const CurlLibrary& curl)
{
    // Never destroyed: a worker may still hold it while the process ends.
    static CookieStore* store = new CookieStore(curl);
    return store->share;
}

UrlError bodyTooLargeError()
{
    UrlError error;
    error.domain = kUrlErrorDomain;
    error.code = kUrlErrorDataLengthExceedsMaximum;
    error.localizedDescription = "The resource exceeds the maximum size.";
    return error;
}

} // namespace

// The worker's side of one transfer: libcurl's callbacks land here.
struct UrlTransferWorker {
    UrlTransfer* transfer;
    // Opened by postResponse() for file transfers only and closed at the end of run().
    FILE* out = nullptr;
    bool responsePosted = false;
    bool appending = false;
    // Size of the file so far, including the resumed part; received is the counterpart for memory
    // transfers.
    int64_t written = 0;
    // Expected size of the whole file, not of this answer's body; -1 when unknown.
    int64_t expected = -1;
    UrlResponse response;
    const CurlLibrary* lib = nullptr;
    CURL* curl = nullptr;
    // Tells a failed file operation apart from other causes once easy_perform has returned.
    bool writeFailed = false;
    bool tooLarge = false;
    int64_t received = 0;

    // Called for each body chunk and once more after a successful transfer, but acts only the
    // first time. Waiting for the body means the headers of followed redirects have already been
    // replaced by those of the final answer. It also opens the target file, because the status
    // decides whether to append.
    void postResponse()
    {
        if (responsePosted) {
            return;
        }
        responsePosted = true;
        long status = 0;
        lib->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        lib->easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        response.statusCode = status;
        response.expectedContentLength = length;
        const int64_t offset = transfer->_resumeOffset;
        if (!transfer->_file.empty()) {
            // Only a partial answer continues the earlier bytes; anything else starts over.
            appending = offset > 0 && status == 206;
            written = appending ? offset : 0;
            // With offset 1000, a 206 announcing 500 bytes gives written 1000 and expected 1500; a
            // 200 announcing 1500 gives 0 and 1500, and "wb" discards the old content.
            expected = length >= 0 ? length + written : -1;
            out = std::fopen(transfer->_file.c_str(), appending ? "ab" : "wb");
            if (out == nullptr) {
                writeFailed = true;
            }
        }
        // The event runs later on the main thread, when this worker may be gone, so it carries a
        // copy.
        UrlResponse copy = response;
        transfer->post([copy](UrlTransferListener* l) { l->transferDidReceiveResponse(copy); });
        // Queued after the response, so the listener knows the answer before it learns of the
        // resume.
        if (appending) {
            const int64_t at = written;
            const int64_t total = expected;
            transfer->post([at, total](UrlTransferListener* l) { l->transferDidResumeAtOffset(at, total); });
        }
    }

    // libcurl delivers one header line per call, with its line ending and without a terminating
    // zero, hence the explicit length.
    static size_t onHeader(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<UrlTransferWorker*>(user);
        const size_t n = size * count;
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        if (line.rfind("HTTP/", 0) == 0) {
            // A new answer (after a redirect or an interim reply) replaces the fields.
            self->response.headerFields.clear();
        } else {
            const auto colon = line.find(':');
            // The blank line that ends the headers has no colon and is skipped. "Content-Type:
            // text/html" is stored as "Content-Type" and "text/html"; repeated names stay separate
            // entries in order of arrival.
            if (colon != std::string::npos) {
                size_t v = colon + 1;
                while (v < line.size() && (line[v] == ' ' || line[v] == '\t')) {
                    ++v;
                }
                self->response.headerFields.emplace_back(line.substr(0, colon), line.substr(v));
            }
        }
        return n;
    }

    // Returning anything but n makes libcurl stop with CURLE_WRITE_ERROR, so each refusal first
    // sets the flag from which run() picks the real error.
    static size_t onBody(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<UrlTransferWorker*>(user);
        const size_t n = size * count;
        self->postResponse();
        if (self->transfer->_file.empty()) {
            const int64_t bound = self->transfer->_request.maxBodyBytes;
            self->received += static_cast<int64_t>(n);
            // Counts before delivering: with a bound of 10 and chunks of 6 and 5 bytes and no
            // announced length, the first is delivered and the second, reaching 11, is refused.
            if (bound > 0 && (self->received > bound || self->response.expectedContentLength > bound)) {
                self->tooLarge = true;
                return 0;
            }
            // libcurl's buffer is valid only during this call, while the event runs later.
            std::vector<uint8_t> chunk(reinterpret_cast<uint8_t*>(data), reinterpret_cast<uint8_t*>(data) + n);
            self->transfer->post(
                [c = std::move(chunk)](UrlTransferListener* l) mutable { l->transferDidReceiveData(std::move(c)); });
            return n;
        }
        // Flushing each chunk hands the bytes to the system before the listener is told of them,
        // and brings write errors such as a full disk to light here.
        if (self->out == nullptr || std::fwrite(data, 1, n, self->out) != n || std::fflush(self->out) != 0) {
            self->writeFailed = true;
            return 0;
        }
        self->written += static_cast<int64_t>(n);
        const int64_t step = static_cast<int64_t>(n);
        const int64_t total = self->written;
        const int64_t expected = self->expected;
        self->transfer->post(
            [step, total, expected](UrlTransferListener* l) { l->transferDidWriteData(step, total, expected); });
        return n;
    }

    // A nonzero return makes libcurl abort. It is called while the transfer is idle too, which
    // lets the join in cancel() finish even when no data arrives.
    static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<UrlTransferWorker*>(user);
        return self->transfer->_cancelled.load() ? 1 : 0;
    }
};

UrlTransfer::UrlTransfer(UrlRequest request, UrlTransferListener* listener, std::string file, int64_t resumeOffset)
    : _request(std::move(request)),
      _file(std::move(file)),
      _resumeOffset(resumeOffset),
      _channel(std::make_shared<Channel>())
{
    _channel->listener = listener;
}

UrlTransfer::~UrlTransfer()
{
    // Without this a joinable thread would terminate the process when destroyed. Repeating an
    // earlier cancel() is harmless.
    cancel();
}

bool UrlTransfer::start()
{
    // A second call starts nothing new and still reports success.
    if (started()) {
        return true;
    }
    NetworkMgr* manager = NetworkMgr::getInstance();
    _scheduler = manager != nullptr ? manager->getScheduler() : nullptr;
    if (_scheduler == nullptr) {
        return false;
    }
    if (startClaimed()) {
        return true;
    }
    // The thread uses this transfer through a raw pointer, which holds because cancel() joins it
    // before the object is destroyed.
    _thread = std::thread([this] { run(); });
    return true;
}

// Runs on the caller's thread. Returns true once a class has taken the request and false when
// start() should use the network.
bool UrlTransfer::startClaimed()
{
    // A copy, so that a class may (un)register others from its own callbacks.
    std::vector<UrlProtocolClass> classes;
    {
        ProtocolRegistry& registry = protocolRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        classes = registry.classes;
    }
    for (const auto& protocolClass : classes) {
        if (!protocolClass.canInitWithRequest(_request)) {
            continue;
        }
        // Only the new instance sees the canonical request; the transfer keeps the original, which
        // also supplies the time-out below.
        const UrlRequest canonical =
            protocolClass.canonicalRequestForRequest ? protocolClass.canonicalRequestForRequest(_request) : _request;
        std::unique_ptr<UrlProtocol> protocol = protocolClass.create(canonical);
        // A factory that returns null passes the request on to the next class.
        if (protocol == nullptr) {
            continue;
        }
        _protocol = std::move(protocol);
        _claimed = true;
        // The time-out is armed on the scheduler, which the transfer keeps alive until it
        // takes the timer back.
        _scheduler->retain();
        const unsigned seconds = _request.timeoutSeconds ? _request.timeoutSeconds : kDefaultTimeoutSeconds;
        _scheduler->schedule(
            [this](float) {
                UrlError error;
                error.domain = kUrlErrorDomain;
                error.code = kUrlErrorTimedOut;
                error.localizedDescription = "The request timed out.";
                // A local share of the channel, so the listener can still be reached after
                // stopClaimed() has dismantled the claim.
                std::shared_ptr<Channel> channel = _channel;
                stopClaimed();
                // The listener may destroy this transfer from its callback: nothing of it is
                // touched afterwards.
                if (channel->listener != nullptr) {
                    channel->listener->transferDidComplete(&error);
                }
            },
            this, static_cast<float>(seconds), 0, 0.0f, false, kClaimedTimeoutKey);
        // Comes last, when the instance, the claimed flag and the timer are all in place.
        _protocol->startLoading();
        return true;
    }
    return false;
}

// Does nothing when no claim is pending, so cancel() may follow a time-out. _claimed stays true,
// which keeps the transfer from being started again.
void UrlTransfer::stopClaimed()
{
    if (_protocol == nullptr) {
        return;
    }
    _scheduler->unschedule(kClaimedTimeoutKey, this);
    // Balances the retain in startClaimed(), and only after the timer has been taken back.
    _scheduler->release();
    // Emptying the member first makes a nested call from stopLoading() return at once. The
    // instance is destroyed when this function ends.
    std::unique_ptr<UrlProtocol> protocol = std::move(_protocol);
    protocol->stopLoading();
}

// The order matters: the flag tells libcurl to abort, the closed channel drops events already
// queued or still being posted, and only then does it wait for the thread. The caller is blocked
// until the worker returns.
void UrlTransfer::cancel()
{
    _cancelled = true;
    _channel->listener = nullptr;
    stopClaimed();
    if (_thread.joinable()) {
        _thread.join();
    }
}

// Called from the worker thread. The queued function owns a share of the channel, not of the
// transfer, so it can run after the transfer is gone and then finds a null listener. The listener
// is checked at delivery, on the main thread, where cancel() clears it.
void UrlTransfer::post(std::function<void(UrlTransferListener*)> event)
{
    std::shared_ptr<Channel> channel = _channel;
    _scheduler->performFunctionInMainThread([channel, event = std::move(event)]() {
        if (channel->listener != nullptr) {
            event(channel->listener);
        }
    });
}

// The worker thread's body. The locals that libcurl refers to (worker, error buffer, header list,
// CA path) must outlive easy_perform.
void UrlTransfer::run()
{
    UrlTransferWorker worker;
    worker.transfer = this;
    const CurlLibrary* lib = curlLibrary();
    CURL* curl = lib != nullptr ? lib->easy_init() : nullptr;
    // Covers a library that could not be loaded as well as a failed handle; both are reported as
    // kUrlErrorUnknown, with different descriptions.
    if (curl == nullptr) {
        UrlError error = urlErrorFromCurl(CURLE_FAILED_INIT, std::string());
        post([error](UrlTransferListener* l) { l->transferDidComplete(&error); });
        return;
    }
    worker.lib = lib;
    worker.curl = curl;
    // Zeroed, so that when libcurl writes no detail urlErrorFromCurl() falls back to the general
    // text for the code.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    const std::string caFile = urlLoadingExtraCaFile();
    curl_slist* headers = nullptr;
    for (const auto& line : _request.headers) {
        headers = lib->slist_append(headers, line.c_str());
    }
    std::string range;
    if (!_file.empty() && _resumeOffset > 0) {
        // An offset of 1000 gives "1000-": from byte 1000, counted from zero, to the end.
        range = std::to_string(_resumeOffset) + "-";
        lib->easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    }
    lib->easy_setopt(curl, CURLOPT_URL, _request.url.c_str());
    lib->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps a redirect from leading to another scheme, such as a local file.
    lib->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // One redirect more ends the transfer with kUrlErrorTooManyRedirects.
    lib->easy_setopt(curl, CURLOPT_MAXREDIRS, 16L);
    // Keeps libcurl from using signals for its time-outs, which does not suit a process with
    // several threads.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // libcurl keeps the pointer, not a copy, so the list is freed only after the transfer.
    lib->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    lib->easy_setopt(curl, CURLOPT_HEADERFUNCTION, &UrlTransferWorker::onHeader);
    lib->easy_setopt(curl, CURLOPT_HEADERDATA, &worker);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &UrlTransferWorker::onBody);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &worker);
    // Progress calls are off by default; without this onProgress would not run and cancel() could
    // not interrupt the transfer.
    lib->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &UrlTransferWorker::onProgress);
    lib->easy_setopt(curl, CURLOPT_XFERINFODATA, &worker);
    // The layer's default time-out: 60 s without a byte, as a request without its own has.
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(_request.timeoutSeconds ? _request.timeoutSeconds : 60));
    // Less than one byte per second throughout the time below counts as a time-out. The total
    // duration has no limit, so a slow but steady download goes on.
    lib->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(_request.timeoutSeconds ? _request.timeoutSeconds : 60));
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // An answer that announces no length gets past this check and is stopped by the count in
    // onBody().
    if (_request.maxBodyBytes > 0 && _file.empty()) {
        // Refuses an announced length beyond the bound before any byte of the body.
        lib->easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(_request.maxBodyBytes));
    }
    if (_request.handleCookies && sharedCookies(*lib) != nullptr) {
        lib->easy_setopt(curl, CURLOPT_COOKIEFILE, "");
        // Replaces the handle's private cookies with the process's store.
        lib->easy_setopt(curl, CURLOPT_SHARE, sharedCookies(*lib));
    }
    // A pin takes precedence: with one set, the extra CA file is not consulted.
    if (!_pinnedDer.empty()) {
        lib->easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &pinAnchor);
        lib->easy_setopt(curl, CURLOPT_SSL_CTX_DATA, static_cast<void*>(&_pinnedDer));
    } else if (!caFile.empty()) {
        lib->easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, &addExtraCa);
        // The cast only satisfies libcurl's void pointer; addExtraCa() reads the string and does
        // not change it.
        lib->easy_setopt(curl, CURLOPT_SSL_CTX_DATA, const_cast<void*>(static_cast<const void*>(&caFile)));
    }
    if (_request.method == "POST") {
        lib->easy_setopt(curl, CURLOPT_POST, 1L);
        lib->easy_setopt(curl, CURLOPT_POSTFIELDS, _request.body.data());
        // libcurl does not copy the body, so _request must stay unchanged during the transfer. The
        // explicit size lets the body contain zero bytes.
        lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_request.body.size()));
    } else if (_request.method != "GET") {
        // Replaces only the verb; a body makes libcurl send the request as it would a POST, under
        // this name. For GET a body is ignored.
        lib->easy_setopt(curl, CURLOPT_CUSTOMREQUEST, _request.method.c_str());
        if (!_request.body.empty()) {
            lib->easy_setopt(curl, CURLOPT_POSTFIELDS, _request.body.data());
            lib->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_request.body.size()));
        }
    }

    // Blocks until the transfer ends. The callbacks run on this thread, so the worker's fields
    // need no lock.
    const CURLcode code = lib->easy_perform(curl);
    if (code == CURLE_OK) {
        worker.postResponse();
        // An answer without a body still makes (or empties) the file.
        if (!_file.empty() && worker.out == nullptr && !worker.writeFailed) {
            worker.writeFailed = true;
        }
    }
    // Closing may still fail to write, which turns a success into an error. It precedes the
    // completion event, so the listener finds the file closed.
    if (worker.out != nullptr && std::fclose(worker.out) != 0) {
        worker.writeFailed = true;
    }
    if (code == CURLE_OK && !worker.writeFailed) {
        post([](UrlTransferListener* l) { l->transferDidComplete(nullptr); });
    } else {
        // Size comes first because onBody()'s refusal also arrives as CURLE_WRITE_ERROR and would
        // otherwise be reported as a file problem. A file failure counts only if libcurl reports
        // success or a write error; any other code keeps its own meaning.
        UrlError error = worker.tooLarge || code == CURLE_FILESIZE_EXCEEDED ? bodyTooLargeError()
                         : worker.writeFailed && (code == CURLE_OK || code == CURLE_WRITE_ERROR)
                             ? urlErrorFromCurl(CURLE_WRITE_ERROR, "The file could not be written.")
                             : urlErrorFromCurl(code, errorBuffer);
        // After a cancel the channel is already closed, so there is nobody to tell.
        if (!_cancelled.load()) {
            post([error](UrlTransferListener* l) { l->transferDidComplete(&error); });
        }
    }
    // Accepts null, the case of a request without headers.
    lib->slist_free_all(headers);
    lib->easy_cleanup(curl);
}

} // namespace network
} // namespace netlib
