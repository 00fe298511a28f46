#pragma once
// The downloader's shared types: the hints a back end is made with, the front end's task
// record, and the back-end interface with the two callbacks it reports to.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace netlib {
namespace network {

struct DownloaderHints {
    uint32_t countOfMaxProcessingTasks = 6;
    uint32_t timeoutInSeconds = 0;  // 0: the platform's default
    std::string tempFileNameSuffix; // names a file task's resume-data file beside its storage path
};

// Owned by the front end; the back end only reads it.
class DownloadTask {
public:
    DownloadTask() = default;
    DownloadTask(std::string url, std::string path) : requestURL(std::move(url)), storagePath(std::move(path)) {}
    virtual ~DownloadTask() = default;

    std::string requestURL;
    std::string storagePath; // empty: the data is kept in memory
};

class IDownloadTask {
public:
    virtual ~IDownloadTask() = default;
};

class IDownloaderImpl {
public:
    // Copies up to the buffer's length of held bytes into it; the number copied.
    typedef std::function<int64_t(void* buffer, int64_t len)> TransferDataToBuffer;

    virtual ~IDownloaderImpl() = default;

    std::function<void(const DownloadTask& task, int64_t bytesReceived, int64_t totalBytesReceived,
                       int64_t totalBytesExpected, TransferDataToBuffer& transferDataToBuffer)>
        onTaskProgress;
    std::function<void(const DownloadTask& task, int errorCode, int errorCodeInternal, const std::string& errorStr,
                       std::vector<unsigned char>& data)>
        onTaskFinish;

    virtual IDownloadTask* createCoTask(std::shared_ptr<const DownloadTask>& task) = 0;
};

// Finish codes.
enum DownloaderError : int {
    kDownloaderErrorNone = 0,
    kDownloaderErrorCannotMoveFile = -2,
    kDownloaderErrorTransferFailed = -3,
};

} // namespace network
} // namespace netlib
