#pragma once
// The runtime's file service: one shared instance that turns relative resource names into
// full paths (search paths x resolution directories, a name-substitution dictionary in
// front, a cache of answers behind), reads and writes whole files, reads single entries of
// zip archives, and creates, lists, renames and removes files and directories. Most
// operations also run off the main thread on queue 0 of the task pool and answer on the
// main thread in the runtime's next tick.
//
// The search tables and the full path cache belong to the main thread (no lock); the
// off-thread forms resolve names before they leave it and hand the worker full paths.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/netlib/AsyncTaskPool.h"
#include "framework/netlib/Data.h"
#include "framework/netlib/Value.h"

namespace netlib {

// The target of getContents: something that can be sized and then filled in place.
class ResizableBuffer {
public:
    virtual ~ResizableBuffer() {}
    virtual void resize(size_t size) = 0;
    virtual void* buffer() const = 0;
};

template <typename T>
class ResizableBufferAdapter {
};

template <typename CharT, typename Traits, typename Allocator>
class ResizableBufferAdapter<std::basic_string<CharT, Traits, Allocator>> : public ResizableBuffer {
    typedef std::basic_string<CharT, Traits, Allocator> BufferType;
    BufferType* _buffer;

public:
    explicit ResizableBufferAdapter(BufferType* buffer) : _buffer(buffer) {}
    void resize(size_t size) override { _buffer->resize((size + sizeof(CharT) - 1) / sizeof(CharT)); }
    void* buffer() const override
    {
        // An empty string has no first character to hand out.
        if (_buffer->empty()) {
            return nullptr;
        }
        return &_buffer->front();
    }
};

template <>
class ResizableBufferAdapter<Data> : public ResizableBuffer {
    Data* _buffer;

public:
    explicit ResizableBufferAdapter(Data* buffer) : _buffer(buffer) {}
    void resize(size_t size) override;
    void* buffer() const override { return _buffer->getBytes(); }
    size_t size() const { return _buffer->getSize() > 0 ? static_cast<size_t>(_buffer->getSize()) : 0; }
};

class FileUtils {
public:
    enum class ContentStatus {
        CONTENT_OK = 0,
        CONTENT_NOT_FOUND = 1,
        CONTENT_OPEN_FAILED = 2,
        CONTENT_READ_FAILED = 3,
    };

    // Created on first use (and again after destroyInstance); null only when the instance
    // cannot be allocated or its init fails.
    static FileUtils* getInstance();
    static void destroyInstance();
    // Replaces the shared instance (deleting the old one); the class owns the new one.
    static void setDelegate(FileUtils* delegate);

    // Queues `action` (called with `args` on the task pool's queue 0) and hands its result to
    // `callback` on the main thread in the runtime's next tick.
    template <typename T, typename R, typename... ARGS>
    static void performOperationOffthread(T&& action, R&& callback, ARGS&&... args);

    virtual ~FileUtils();

    virtual void purgeCachedEntries();

    virtual std::string getStringFromFile(const std::string& filename);
    virtual void getStringFromFile(const std::string& path, std::function<void(std::string)> callback);
    virtual Data getDataFromFile(const std::string& filename);
    virtual void getDataFromFile(const std::string& filename, std::function<void(Data)> callback);
    virtual ContentStatus getContents(const std::string& filename, ResizableBuffer* buffer);
    // A block from malloc, freed by the caller; null (size 0) on any failure.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    virtual std::string fullPathForFilename(const std::string& filename) const;
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, const bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    virtual const std::vector<std::string>& getOriginalSearchPaths() const;

    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);

    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual void writeStringToFile(std::string dataStr, const std::string& fullPath,
                                   std::function<void(bool)> callback);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);
    virtual void writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback);
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath);
    virtual void writeValueMapToFile(ValueMap dict, const std::string& fullPath, std::function<void(bool)> callback);
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);
    virtual void writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                        std::function<void(bool)> callback);

    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    virtual void isFileExist(const std::string& filename, std::function<void(bool)> callback);
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual void isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback);
    virtual bool createDirectory(const std::string& dirPath);
    virtual void createDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual bool removeDirectory(const std::string& dirPath);
    virtual void removeDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual bool removeFile(const std::string& filepath);
    virtual void removeFile(const std::string& filepath, std::function<void(bool)> callback);
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    virtual void renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                            std::function<void(bool)> callback);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    virtual void renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                            std::function<void(bool)> callback);
    virtual long getFileSize(const std::string& filepath);
    virtual void getFileSize(const std::string& filepath, std::function<void(long)> callback);
    virtual std::vector<std::string> listFiles(const std::string& dirPath) const;
    virtual void listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const;

    const std::string& getDefaultResourceRootPath() const { return _defaultResRootPath; }
    void setDefaultResourceRootPath(const std::string& path);
    void addSearchPath(const std::string& path, const bool front = false);

    // Requested name -> full path, as the console lists it.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

protected:
    FileUtils();

    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool init();
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    virtual void valueMapCompact(ValueMap& valueMap);
    virtual void valueVectorCompact(ValueVector& valueVector);

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::vector<std::string> _originalSearchPaths;
    std::string _defaultResRootPath;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;
    static bool s_popupNotify;

private:
    // Queues one main-thread call on the scheduler the runtime's tick drives.
    static void deliverOnMainThread(std::function<void()> function);
};

template <typename T, typename R, typename... ARGS>
void FileUtils::performOperationOffthread(T&& action, R&& callback, ARGS&&... args)
{
    // Everything the task needs is moved into one shared block, so the pool's copies of the
    // task share it instead of copying file contents; the caller's objects may go away as
    // soon as this returns.
    auto state = std::make_shared<std::tuple<std::decay_t<T>, std::decay_t<R>, std::decay_t<ARGS>...>>(
        std::forward<T>(action), std::forward<R>(callback), std::forward<ARGS>(args)...);
    AsyncTaskPool::getInstance()->enqueue(
        0, [](void*) {}, nullptr,
        [state]() {
            auto result = std::apply([](auto& op, auto& /*callback*/, auto&... bound) { return op(bound...); }, *state);
            auto done = std::get<1>(*state);
            deliverOnMainThread([done, result]() { done(result); });
        });
}

} // namespace netlib
