/*
 * Runs downloads that either stay in memory or go through a temporary file to a storage path.
 * createCoTask chooses the kind by whether the storage path is empty, and DownloaderAppleImpl
 * registers a UrlSessionTask with its DownloadTaskWrapper in _taskDict, then starts or queues it.
 * The UrlTransfer reports to the session task, which passes the events on to DownloaderAppleImpl,
 * and that calls the owner's onTaskProgress and onTaskFinish. A file task that succeeds goes
 * through didFinishDownloadingToURL before didCompleteWithError, which removes the entry and lets
 * a waiting task start. Those callbacks may destroy the back end, so the code around them works
 * from local copies and the shared _alive flag. On shutdown doDestroy cancels what is left and
 * saves the partial files as resume data.
 */
#include "framework/netlib/DownloaderApple.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "framework/netlib/Log.h"
#include "framework/netlib/StringUtils.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/TemporaryFile.h"

namespace netlib {
namespace network {

namespace {

namespace fs = std::filesystem;

// File-system error codes of the platform's file manager, given as the internal code of a
// failed move.
const char* const kCocoaErrorDomain = "NSCocoaErrorDomain";
constexpr int kFileNoSuchFileError = 4;
constexpr int kFileWriteUnknownError = 512;
constexpr int kFileWriteNoPermissionError = 513;
constexpr int kFileWriteInvalidFileNameError = 514;
constexpr int kFileWriteOutOfSpaceError = 640;

// Folds an errno value into one of four platform codes and keeps the exact system text in the
// description. ENOSPC gives 640, for instance, while a value without its own case, such as EIO,
// gives 512.
UrlError fileError(int err, const std::string& what)
{
    UrlError error;
    error.domain = kCocoaErrorDomain;
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        error.code = kFileNoSuchFileError;
        break;
    case EACCES:
    case EPERM:
    case EROFS:
        error.code = kFileWriteNoPermissionError;
        break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        error.code = kFileWriteOutOfSpaceError;
        break;
    default:
        error.code = kFileWriteUnknownError;
        break;
    }
    error.localizedDescription = what + ": " + std::strerror(err);
    return error;
}

// A file of our own beside the target, named after it; -1 and errno on failure.
int makeSiblingTemp(const std::string& target, std::string* tempPath)
{
    // mkstemp needs the six X's at the very end and overwrites them in place, hence the writable,
    // zero-terminated copy of the pattern. The chosen name is read back from that same buffer.
    std::string pattern = target + ".part-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd >= 0) {
        *tempPath = name.data();
    }
    return fd;
}

// write may accept fewer bytes than asked, so the loop goes on from where it stopped: if 4 of 10
// bytes are taken, the next call offers the other 6. A call interrupted by a signal is repeated,
// and a size of 0 succeeds without writing.
bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Written beside the target and renamed over it, so a reader finds the old file or the new
// one, never a part.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& data, UrlError* error)
{
    zvp::FileReplacement file;
    if (file.Open(path, nullptr) < 0) {
        *error = fileError(file.LastErrno(), "Cannot create a file beside " + path);
        return false;
    }
    // Commit runs only when WriteAll succeeded, so a failed write never replaces the old file. The
    // error number comes from the file object, not from the global errno.
    if (!file.WriteAll(data.data(), data.size(), nullptr) ||
        !file.Commit(static_cast<long long>(data.size()), nullptr)) {
        *error = fileError(file.LastErrno(), "Cannot write " + path);
        return false;
    }
    return true;
}

// Leaves out untouched when the file cannot be opened. An empty file succeeds with an empty
// vector, so a caller that needs content has to check for that itself.
bool readWholeFile(const std::string& path, std::vector<uint8_t>* out)
{
    FILE* f = zvp::OpenRegularStreamForReading(path);
    if (f == nullptr) {
        return false;
    }
    out->clear();
    uint8_t buffer[16384];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
        out->insert(out->end(), buffer, buffer + n);
    }
    // fread returns 0 at the end of the file and on an error alike. Only ferror tells them apart,
    // and it has to be asked before the stream is closed. After an error out may hold the first
    // part of the file.
    const bool ok = std::ferror(f) == 0;
    std::fclose(f);
    return ok;
}

// Copies the downloaded file to a file of our own in the destination's folder and renames
// it over the destination: a failure leaves the destination as it was.
bool moveIntoPlace(const std::string& from, const std::string& destination, UrlError* error)
{
    // destinationPath returns an empty string for a path it refuses, and this is where that
    // refusal becomes an error.
    if (destination.empty()) {
        error->domain = kCocoaErrorDomain;
        error->code = kFileWriteInvalidFileNameError;
        error->localizedDescription = "The storage path names no place for the file.";
        return false;
    }
    // The whole download is read into memory before anything at the destination is touched, so an
    // unreadable download does not cost an existing folder.
    std::vector<uint8_t> data;
    if (!readWholeFile(from, &data)) {
        *error = fileError(errno ? errno : EIO, "Cannot read the downloaded file");
        return false;
    }
    // symlink_status looks at the item itself. A link that points to a folder therefore does not
    // count as a folder here, and remove_all is not called for it.
    std::error_code ec;
    // Any item there goes, a folder included, as the platform's copy would need.
    if (fs::is_directory(fs::symlink_status(destination, ec))) {
        fs::remove_all(destination, ec);
        if (ec) {
            *error = fileError(ec.value(), "Cannot remove " + destination);
            return false;
        }
    }
    return writeFileAtomically(destination, data, error);
}

} // namespace

// ---- session task ----------------------------------------------------------------------------

UrlSessionTask::UrlSessionTask(DownloaderAppleImpl* session, Kind kind, UrlRequest request,
                               const std::vector<uint8_t>* resumeData)
    : _session(session), _kind(kind), _request(std::move(request)), _sessionAlive(session->_alive)
{
    // Stays empty for a data task; a download task always fills it, because the path is what makes
    // the transfer write to a file.
    std::string file;
    if (_kind == Kind::Download) {
        std::error_code ec;
        fs::path dir = fs::temp_directory_path(ec);
        if (ec) {
            dir = "/tmp";
        }
        std::string temp;
        const int fd = makeSiblingTemp((dir / "zv-download").string(), &temp);
        if (fd >= 0) {
            // The offset is set only once all the saved bytes are in the file. With 1000 bytes of
            // resume data the transfer is given offset 1000 and a file that already holds the
            // bytes before it.
            if (resumeData != nullptr && !resumeData->empty() && writeAll(fd, resumeData->data(), resumeData->size())) {
                _resumeOffset = static_cast<int64_t>(resumeData->size());
            }
            ::close(fd);
            _tempFile = temp;
        }
        // Without a temporary file the transfer fails to open its file and reports a write
        // error; a path is still needed so that it runs as a file transfer.
        file = _tempFile.empty() ? (dir / "zv-download-unavailable/none").string() : _tempFile;
    }
    // Built last, since it takes the path and the resume offset worked out above.
    _transfer = std::make_unique<UrlTransfer>(_request, this, file, _resumeOffset);
}

// The transfer goes first, so that it no longer uses the temporary file when the file is deleted.
// The file is still there after a successful download too, because moveIntoPlace copies it instead
// of renaming it.
UrlSessionTask::~UrlSessionTask()
{
    _transfer.reset();
    if (!_tempFile.empty()) {
        ::unlink(_tempFile.c_str());
    }
}

void UrlSessionTask::resume()
{
    // A second call does nothing, so the transfer is started at most once.
    if (_resumed) {
        return;
    }
    _resumed = true;
    if (!_transfer->start()) {
        _completed = true;
    }
}

void UrlSessionTask::cancel()
{
    _transfer->cancel();
    _completed = true;
}

// Cancels before reading, because bytes written after the read would be missing from the result.
// The result is empty for a data task or when there is no temporary file.
std::vector<uint8_t> UrlSessionTask::cancelByProducingResumeData()
{
    cancel();
    std::vector<uint8_t> data;
    if (_kind == Kind::Download && !_tempFile.empty()) {
        // A task that never ran still has the earlier resume data in its file.
        readWholeFile(_tempFile, &data);
    }
    return data;
}

void UrlSessionTask::transferDidReceiveResponse(const UrlResponse& response)
{
    _response = response;
}

void UrlSessionTask::transferDidReceiveData(std::vector<uint8_t>&& chunk)
{
    _session->didReceiveData(this, std::move(chunk));
}

void UrlSessionTask::transferDidWriteData(int64_t written, int64_t totalWritten, int64_t totalExpected)
{
    _session->didWriteData(this, written, totalWritten, totalExpected);
}

void UrlSessionTask::transferDidResumeAtOffset(int64_t offset, int64_t expectedTotal)
{
    _session->didResumeAtOffset(this, offset, expectedTotal);
}

void UrlSessionTask::transferDidComplete(const UrlError* error)
{
    // The session pointer and the alive flag are copied to locals because the calls below may
    // destroy this task, after which its members cannot be read.
    _completed = true;
    DownloaderAppleImpl* session = _session;
    const std::shared_ptr<bool> alive = _sessionAlive;
    if (error == nullptr && _kind == Kind::Download) {
        // Has to come before didCompleteWithError, which erases the task's entry: without the
        // entry the file would not be moved into place.
        session->didFinishDownloadingToURL(this, _tempFile);
        // The finish callback may have destroyed the back end, whose destructor sets this flag to
        // false. The local shared pointer keeps the flag itself readable.
        if (!*alive) {
            return;
        }
    }
    // May destroy this task (and the session, when the owner goes in its callback): nothing
    // of either is touched afterwards.
    session->didCompleteWithError(this, error);
}

// ---- task wrapper ----------------------------------------------------------------------------

DownloadTaskWrapper::DownloadTaskWrapper(std::shared_ptr<const DownloadTask> task) : _task(std::move(task))
{
    _dataArray.reserve(8);
}

// The length is taken before the move empties the chunk. bytesReceived counts the bytes still held
// and falls when they are handed out, while totalBytesReceived only grows.
void DownloadTaskWrapper::addData(std::vector<uint8_t>&& chunk)
{
    const auto length = static_cast<int64_t>(chunk.size());
    _dataArray.push_back(std::move(chunk));
    bytesReceived += length;
    totalBytesReceived += length;
}

// Hands out whole chunks from the front and never splits one. With chunks of 100, 200 and 300
// bytes and a len of 350 it copies 300 bytes and keeps the last chunk, so bytesReceived drops from
// 600 to 300. If the first chunk is larger than len, nothing is copied and the result is 0.
int64_t DownloadTaskWrapper::transferDataToBuffer(void* buffer, int64_t len)
{
    int64_t copied = 0;
    size_t used = 0;
    auto* out = static_cast<uint8_t*>(buffer);
    for (; used < _dataArray.size(); ++used) {
        const auto& chunk = _dataArray[used];
        const auto size = static_cast<int64_t>(chunk.size());
        if (size > len - copied) {
            break;
        }
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // a length of 0.
        if (size > 0) {
            std::memcpy(out + copied, chunk.data(), chunk.size());
        }
        copied += size;
    }
    _dataArray.erase(_dataArray.begin(), _dataArray.begin() + static_cast<std::ptrdiff_t>(used));
    bytesReceived -= copied;
    return copied;
}

// ---- delegate --------------------------------------------------------------------------------

DownloaderAppleImpl::DownloaderAppleImpl(DownloaderApple* owner, const DownloaderHints& hints)
    : _outer(owner), _hints(hints)
{
}

DownloaderAppleImpl::~DownloaderAppleImpl()
{
    // DownloaderApple's destructor has normally run doDestroy already; this covers an object
    // destroyed without it.
    if (!_invalidated) {
        doDestroy();
    }
    *_alive = false;
}

std::string DownloaderAppleImpl::destinationPath(const std::string& storagePath)
{
    if (storagePath.empty() || storagePath.rfind("file://", 0) == 0) {
        return std::string();
    }
    if (storagePath[0] == '/') {
        return storagePath;
    }
    // A relative path stays inside Documents: one that climbs out has no place.
    const fs::path relative = fs::path(storagePath).lexically_normal();
    // Normalising moves any remaining ".." to the front, so checking the first component is
    // enough: "a/../b.bin" becomes "b.bin" and is accepted, while "a/../../b.bin" becomes
    // "../b.bin" and is refused.
    if (relative.empty() || relative == "." || *relative.begin() == "..") {
        return std::string();
    }
    return (fs::path(zvp::Paths::DocumentsDir()) / relative).string();
}

std::string DownloaderAppleImpl::resumeDataPath(const std::string& storagePath) const
{
    // Resolved like the destination, so that the clean-up after a finished download finds
    // it and a relative path never depends on the process's current folder.
    const std::string destination = destinationPath(storagePath);
    if (destination.empty()) {
        return std::string();
    }
    return StringUtils::format("%s%s", destination.c_str(), _hints.tempFileNameSuffix.c_str());
}

std::shared_ptr<UrlSessionTask> DownloaderAppleImpl::makeRequestTask(const std::shared_ptr<const DownloadTask>& task,
                                                                     UrlSessionTask::Kind kind,
                                                                     const std::vector<uint8_t>* resumeData)
{
    UrlRequest request;
    request.url = task->requestURL;
    request.timeoutSeconds = _hints.timeoutInSeconds;
    auto sessionTask = std::make_shared<UrlSessionTask>(this, kind, request, resumeData);
    // The entry has to exist before enqueue can start the transfer, since progress and completion
    // calls for a task that is not in the map are dropped. The key is a bare pointer, kept valid
    // by the shared pointer stored beside it.
    _taskDict[sessionTask.get()] = {sessionTask, std::make_unique<DownloadTaskWrapper>(task)};
    enqueue(sessionTask);
    return sessionTask;
}

std::shared_ptr<UrlSessionTask> DownloaderAppleImpl::createDataTask(const std::shared_ptr<const DownloadTask>& task)
{
    return makeRequestTask(task, UrlSessionTask::Kind::Data, nullptr);
}

std::shared_ptr<UrlSessionTask> DownloaderAppleImpl::createFileTask(const std::shared_ptr<const DownloadTask>& task)
{
    std::vector<uint8_t> resumeData;
    const std::string path = resumeDataPath(task->storagePath);
    // A missing, unreadable or empty resume file counts as no resume data, and the download then
    // starts from the beginning.
    const bool haveResumeData = !path.empty() && readWholeFile(path, &resumeData) && !resumeData.empty();
    return makeRequestTask(task, UrlSessionTask::Kind::Download, haveResumeData ? &resumeData : nullptr);
}

// A null entry stands for a task that was started at once, a non-null one for a task still
// waiting. With a limit of 6 and an empty queue, six calls in a row start their tasks and leave
// six nulls, and the seventh task waits.
void DownloaderAppleImpl::enqueue(const std::shared_ptr<UrlSessionTask>& task)
{
    if (_taskQueue.size() < _hints.countOfMaxProcessingTasks) {
        task->resume();
        _taskQueue.push_back(nullptr);
    } else {
        _taskQueue.push_back(task);
    }
}

void DownloaderAppleImpl::startNext()
{
    while (!_taskQueue.empty() && !_taskQueue.front()) {
        _taskQueue.pop_front();
    }
    if (!_taskQueue.empty()) {
        auto next = _taskQueue.front();
        _taskQueue.pop_front();
        next->resume();
    }
}

// The pointer is owned by _taskDict and is valid only while the entry is there. Null means the
// task has completed or doDestroy has cleared the map.
DownloadTaskWrapper* DownloaderAppleImpl::wrapperFor(UrlSessionTask* task)
{
    auto it = _taskDict.find(task);
    return it == _taskDict.end() ? nullptr : it->second.second.get();
}

void DownloaderAppleImpl::didReceiveData(UrlSessionTask* task, std::vector<uint8_t>&& chunk)
{
    DownloadTaskWrapper* wrapper = wrapperFor(task);
    if (_outer == nullptr || wrapper == nullptr) {
        return;
    }
    // The chunk is stored before the owner is told, so the transfer function can already hand it
    // out. Whatever the owner does not take stays in the wrapper and is delivered at completion.
    wrapper->addData(std::move(chunk));
    // Captures the bare wrapper pointer, so the function must not be kept and called after the
    // task's entry is gone.
    IDownloaderImpl::TransferDataToBuffer transfer = [wrapper](void* buffer, int64_t len) {
        return wrapper->transferDataToBuffer(buffer, len);
    };
    if (_outer->onTaskProgress) {
        // The first count is all the bytes held, not the size of this chunk: after chunks of 100
        // and 50 bytes with nothing taken, it is 150.
        _outer->onTaskProgress(*wrapper->get(), wrapper->bytesReceived, wrapper->totalBytesReceived,
                               task->countOfBytesExpectedToReceive(), transfer);
    }
}

void DownloaderAppleImpl::didWriteData(UrlSessionTask* task, int64_t written, int64_t totalWritten,
                                       int64_t totalExpected)
{
    DownloadTaskWrapper* wrapper = wrapperFor(task);
    if (_outer == nullptr || wrapper == nullptr) {
        return;
    }
    // The bytes of a file task go to its file, so there is nothing to hand out. This function is
    // empty, and calling it would throw.
    IDownloaderImpl::TransferDataToBuffer none;
    if (_outer->onTaskProgress) {
        _outer->onTaskProgress(*wrapper->get(), written, totalWritten, totalExpected, none);
    }
}

void DownloaderAppleImpl::didFinishDownloadingToURL(UrlSessionTask* task, const std::string& location)
{
    DownloadTaskWrapper* wrapper = wrapperFor(task);
    // A status above 399 means the file holds the server's error answer, so it is not moved into
    // place. didCompleteWithError reports that case.
    if (_outer == nullptr || wrapper == nullptr || task->statusCode() > 399) {
        return;
    }
    // Holding the task record here keeps it valid during the callback, even if the callback
    // destroys the back end and with it the wrapper.
    std::shared_ptr<const DownloadTask> downloadTask = wrapper->get();
    const std::string destination = destinationPath(downloadTask->storagePath);
    UrlError error;
    std::vector<unsigned char> noData;
    if (moveIntoPlace(location, destination, &error)) {
        // With an empty suffix the name built here would be the destination itself, and the unlink
        // would delete the file just put in place.
        if (!_hints.tempFileNameSuffix.empty()) {
            ::unlink((destination + _hints.tempFileNameSuffix).c_str());
        }
        if (_outer->onTaskFinish) {
            _outer->onTaskFinish(*downloadTask, kDownloaderErrorNone, 0, std::string(), noData);
        }
    } else if (_outer->onTaskFinish) {
        _outer->onTaskFinish(*downloadTask, kDownloaderErrorCannotMoveFile, static_cast<int>(error.code),
                             error.localizedDescription, noData);
    }
}

void DownloaderAppleImpl::didCompleteWithError(UrlSessionTask* task, const UrlError* error)
{
    // A completion for a task no longer in the map, for example after doDestroy, is ignored.
    auto it = _taskDict.find(task);
    if (it == _taskDict.end()) {
        return;
    }
    // Both stay alive to the end of this call, whatever the callbacks do to the back end.
    std::shared_ptr<UrlSessionTask> keepTask = it->second.first;
    std::shared_ptr<const DownloadTask> downloadTask = it->second.second->get();
    DownloadTaskWrapper* wrapper = it->second.second.get();
    std::vector<unsigned char> data;
    bool finish = false;
    int code = kDownloaderErrorNone;
    int internal = 0;
    std::string text;
    if (_outer != nullptr) {
        if (error != nullptr) {
            finish = true;
            code = kDownloaderErrorTransferFailed;
            internal = static_cast<int>(error->code);
            text = error->localizedDescription;
        } else if (!downloadTask->storagePath.empty()) {
            // A file task without an error reports here only for a bad status, such as 404. Its
            // success or failed move was already reported by didFinishDownloadingToURL, and a
            // second finish call would be a duplicate.
            if (task->statusCode() > 399) {
                finish = true;
                code = kDownloaderErrorTransferFailed;
                text = StringUtils::format("Downloader: Failed to download %s with status code (%d)",
                                           task->originalRequest().url.c_str(), static_cast<int>(task->statusCode()));
            }
        } else {
            finish = true;
            // The buffer is as large as all the held chunks together, so the transfer below
            // empties the wrapper. Bytes the owner took during progress calls are not included.
            data.resize(static_cast<size_t>(wrapper->bytesReceived));
            const int64_t moved = wrapper->transferDataToBuffer(data.data(), wrapper->bytesReceived);
            data.resize(static_cast<size_t>(moved));
        }
    }
    // Everything the final callback needs is now in locals. Erasing the entry destroys the
    // wrapper, so its data had to be taken out first.
    DownloaderApple* outer = _outer;
    _taskDict.erase(it);
    startNext();
    // Last: the owner may destroy the back end from its callback.
    if (finish && outer->onTaskFinish) {
        outer->onTaskFinish(*downloadTask, code, internal, text, data);
    }
}

void DownloaderAppleImpl::didResumeAtOffset(UrlSessionTask* task, int64_t offset, int64_t /*expectedTotal*/)
{
    netlib::log("[TODO]DownloaderAppleImpl downloadTask: \"%s\" didResumeAtOffset: %lld",
                task->originalRequest().url.c_str(), static_cast<long long>(offset));
}

void DownloaderAppleImpl::doDestroy()
{
    // Works on copies, so the loop stays valid even if an entry leaves _taskDict while tasks are
    // being cancelled. The owner records are held for their storage paths.
    std::vector<std::shared_ptr<UrlSessionTask>> tasks;
    std::vector<std::shared_ptr<const DownloadTask>> owners;
    for (auto& entry : _taskDict) {
        tasks.push_back(entry.second.first);
        owners.push_back(entry.second.second->get());
    }
    for (size_t i = 0; i < tasks.size(); ++i) {
        if (owners[i]->storagePath.empty()) {
            tasks[i]->cancel();
            continue;
        }
        const std::vector<uint8_t> resumeData = tasks[i]->cancelByProducingResumeData();
        // Nothing was received, so no resume file is written; one left from earlier stays as it
        // is.
        if (resumeData.empty()) {
            continue;
        }
        const std::string path = resumeDataPath(owners[i]->storagePath);
        if (path.empty()) {
            continue;
        }
        std::error_code ec;
        const fs::path folder = fs::path(path).parent_path();
        // Any item already at that name, even a link that leads nowhere, keeps the folder from
        // being created. The is_directory check below does follow links, so a link to a real
        // folder is accepted.
        if (!folder.empty() && !fs::exists(fs::symlink_status(folder, ec))) {
            fs::create_directories(folder, ec);
        }
        if (folder.empty() || fs::is_directory(folder, ec)) {
            // A failed save is dropped silently: there is no finish report for a cancelled task
            // here, and the remaining tasks still have to be handled.
            UrlError ignored;
            writeFileAtomically(path, resumeData, &ignored);
        }
    }
    // From here on the progress and finish methods find no owner or no entry and return without a
    // callback. _invalidated keeps the destructor from doing this work again.
    _outer = nullptr;
    _taskQueue.clear();
    _taskDict.clear();
    _invalidated = true;
}

// ---- back end --------------------------------------------------------------------------------

DownloaderApple::DownloaderApple(const DownloaderHints& hints)
    : _impl(std::make_unique<DownloaderAppleImpl>(this, hints))
{
}

DownloaderApple::~DownloaderApple()
{
    // Cancels the tasks and detaches the owner while this object is still whole. The reset then
    // runs the destructor that turns the alive flag to false.
    _impl->doDestroy();
    _impl.reset();
}

IDownloadTask* DownloaderApple::createCoTask(std::shared_ptr<const DownloadTask>& task)
{
    // Allocated before any transfer is created, so running out of memory here returns null with
    // nothing started. The pointer is returned bare and no reference to it is kept here.
    auto* coTask = new (std::nothrow) DownloadTaskApple();
    if (coTask == nullptr) {
        return nullptr;
    }
    // Only one of the two members is set: downloadTask for a file, dataTask for data kept in
    // memory.
    if (!task->storagePath.empty()) {
        coTask->downloadTask = _impl->createFileTask(task);
    } else {
        coTask->dataTask = _impl->createDataTask(task);
    }
    return coTask;
}

} // namespace network
} // namespace netlib
