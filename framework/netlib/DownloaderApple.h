#pragma once
// The downloader's platform back end: download tasks run through a URL session (the
// loading layer of UrlLoading.h), into memory (data tasks) or into a file (download tasks,
// resumable after the back end is gone), at most a given number at once, with progress and
// completion reported on the main thread to the owner's two callbacks.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/netlib/Downloader.h"
#include "framework/netlib/UrlLoading.h"

namespace netlib {
namespace network {

class DownloaderApple;
class DownloaderAppleImpl;

// One task of the session: a data task or a download task, run by a transfer of the
// loading layer. A download task writes into a temporary file of its own.
class UrlSessionTask : public UrlTransferListener {
public:
    enum class Kind { Data, Download };

    UrlSessionTask(DownloaderAppleImpl* session, Kind kind, UrlRequest request, const std::vector<uint8_t>* resumeData);
    ~UrlSessionTask() override;

    Kind kind() const { return _kind; }
    const UrlRequest& originalRequest() const { return _transfer ? _transfer->request() : _request; }
    bool isRunning() const { return _resumed && !_completed; }
    bool wasResumed() const { return _resumed; }
    long statusCode() const { return _response.statusCode; }
    int64_t countOfBytesExpectedToReceive() const { return _response.expectedContentLength; }
    const std::string& temporaryFile() const { return _tempFile; }

    void resume();
    void cancel();
    // Stops the task; the bytes written so far are the resume data (empty when none).
    std::vector<uint8_t> cancelByProducingResumeData();

private:
    void transferDidReceiveResponse(const UrlResponse& response) override;
    void transferDidReceiveData(std::vector<uint8_t>&& chunk) override;
    void transferDidWriteData(int64_t written, int64_t totalWritten, int64_t totalExpected) override;
    void transferDidResumeAtOffset(int64_t offset, int64_t expectedTotal) override;
    void transferDidComplete(const UrlError* error) override;

    DownloaderAppleImpl* _session;
    Kind _kind;
    UrlRequest _request;
    std::string _tempFile;
    int64_t _resumeOffset = 0;
    std::unique_ptr<UrlTransfer> _transfer;
    UrlResponse _response;
    bool _resumed = false;
    bool _completed = false;
    std::shared_ptr<bool> _sessionAlive;
};

// Per-task record of the delegate: the front end's task and the bytes held for it.
class DownloadTaskWrapper {
public:
    explicit DownloadTaskWrapper(std::shared_ptr<const DownloadTask> task); // init:
    std::shared_ptr<const DownloadTask> get() const { return _task; }

    void addData(std::vector<uint8_t>&& chunk);
    // Whole chunks only, oldest first, while the next one fits; the number of bytes copied.
    int64_t transferDataToBuffer(void* buffer, int64_t len);

    int64_t bytesReceived = 0; // held and not yet transferred
    int64_t totalBytesReceived = 0;

private:
    std::shared_ptr<const DownloadTask> _task;
    std::vector<std::vector<uint8_t>> _dataArray;
};

class DownloadTaskApple : public IDownloadTask {
public:
    std::shared_ptr<UrlSessionTask> dataTask;
    std::shared_ptr<UrlSessionTask> downloadTask;
};

// The session's delegate; every call arrives on the main thread.
class DownloaderAppleImpl {
public:
    DownloaderAppleImpl(DownloaderApple* owner, const DownloaderHints& hints); // init:hints:
    ~DownloaderAppleImpl();

    const DownloaderHints& getHints() const { return _hints; }

    std::shared_ptr<UrlSessionTask> createDataTask(const std::shared_ptr<const DownloadTask>& task);
    std::shared_ptr<UrlSessionTask> createFileTask(const std::shared_ptr<const DownloadTask>& task);
    void doDestroy();

    // Where a storage path lands: absolute as given, anything else under the Documents
    // folder; empty when it has no place (a "file://" path, or one climbing out of Documents).
    static std::string destinationPath(const std::string& storagePath);

    // Session delegate calls.
    void didReceiveData(UrlSessionTask* task, std::vector<uint8_t>&& chunk);
    void didWriteData(UrlSessionTask* task, int64_t written, int64_t totalWritten, int64_t totalExpected);
    void didFinishDownloadingToURL(UrlSessionTask* task, const std::string& location);
    void didCompleteWithError(UrlSessionTask* task, const UrlError* error);
    void didResumeAtOffset(UrlSessionTask* task, int64_t offset, int64_t expectedTotal);

    // Read back by tests.
    size_t pendingQueueSize() const { return _taskQueue.size(); }
    size_t taskDictCount() const { return _taskDict.size(); }
    DownloadTaskWrapper* wrapperFor(UrlSessionTask* task);

private:
    std::shared_ptr<UrlSessionTask> makeRequestTask(const std::shared_ptr<const DownloadTask>& task,
                                                    UrlSessionTask::Kind kind, const std::vector<uint8_t>* resumeData);
    void enqueue(const std::shared_ptr<UrlSessionTask>& task);
    void startNext();
    std::string resumeDataPath(const std::string& storagePath) const;

    DownloaderApple* _outer;
    DownloaderHints _hints;
    std::deque<std::shared_ptr<UrlSessionTask>> _taskQueue; // null: a task that started at once
    std::map<UrlSessionTask*, std::pair<std::shared_ptr<UrlSessionTask>, std::unique_ptr<DownloadTaskWrapper>>>
        _taskDict;
    bool _invalidated = false;
    // Cleared when the delegate goes, so a task whose callback destroyed it stops there.
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);

    friend class UrlSessionTask;
};

class DownloaderApple : public IDownloaderImpl {
public:
    explicit DownloaderApple(const DownloaderHints& hints);
    ~DownloaderApple() override;

    IDownloadTask* createCoTask(std::shared_ptr<const DownloadTask>& task) override;

    DownloaderAppleImpl* impl() const { return _impl.get(); }

private:
    std::unique_ptr<DownloaderAppleImpl> _impl;
};

} // namespace network
} // namespace netlib
