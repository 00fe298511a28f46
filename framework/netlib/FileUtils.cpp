/*
 * Turns names into paths by trying the search paths against the resolution folders, then reads,
 * writes, lists, renames and removes files through POSIX calls, stdio and minizip. A relative name
 * goes through the lookup dictionary to an existence check, and a hit stays in _fullPathCache
 * until something clears it. init has to fill the two search arrays before a relative name can be
 * found. Whole-file reads meet in getContents, which sees its destination as a resizable buffer,
 * so strings and raw data share one route. The overloads with a callback pass a capture-free job
 * to performOperationOffthread, and that job calls the synchronous form on the shared instance.
 */
#include "framework/netlib/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unzip.h>

#include "framework/netlib/NetworkMgr.h"
#include "framework/netlib/Scheduler.h"
#include "platform/foundation/TemporaryFile.h"

namespace netlib {

namespace {

// An empty text stays empty: as a root or resolution folder it means "no prefix", and adding a
// slash would turn it into the root of the file system.
std::string withTrailingSlash(std::string text)
{
    if (!text.empty() && text.back() != '/') {
        text += '/';
    }
    return text;
}

// Splits at the last '/': the directory part keeps it, a name without one has none.
void splitAtLastSlash(const std::string& name, std::string* directory, std::string* file)
{
    // "ui/icons/a.png" gives "ui/icons/" and "a.png"; "a.png" gives an empty directory and
    // "a.png".
    const size_t pos = name.find_last_of('/');
    if (pos == std::string::npos) {
        directory->clear();
        *file = name;
    } else {
        *directory = name.substr(0, pos + 1);
        *file = name.substr(pos + 1);
    }
}

// The directory reader behind listFiles and listFilesRecursively: entries in the order the
// system delivers them, each with its path and whether it is a directory. A directory that
// cannot be opened gives nothing; a path too long or a status that cannot be read ends the
// listing with what was gathered.
struct DirEntry {
    // Directory, '/' and name, without a closing slash even for a directory; the listing methods
    // add that themselves.
    std::string path;
    std::string name;
    // Comes from stat, which follows symbolic links, so a link to a directory counts as a
    // directory.
    bool isDir;
};

// Both limits leave room for a terminating zero: the longest path accepted has 4095 characters,
// the longest name 255.
constexpr size_t kMaxPath = 4096;
constexpr size_t kMaxName = 256;

std::vector<DirEntry> readDirectory(const std::string& dirPath)
{
    std::vector<DirEntry> entries;
    // fullPathForFilename answers with an empty path for a name it cannot resolve, so an
    // unresolved directory ends here as an empty listing.
    if (dirPath.empty() || dirPath.size() >= kMaxPath) {
        return entries;
    }
    std::string base = dirPath;
    // "/res//" becomes "/res", so that joining with '/' gives "/res/name". The size check keeps a
    // lone "/" from being reduced to nothing.
    while (base.size() > 1 && (base.back() == '/' || base.back() == '\\')) {
        base.pop_back();
    }
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) {
        return entries;
    }
    // "." and ".." come through here too: listFiles passes them on, while listFilesRecursively has
    // to drop them.
    while (struct dirent* ent = ::readdir(dir)) {
        const size_t nameLength = std::strlen(ent->d_name);
        const std::string path = base + "/" + ent->d_name;
        if (nameLength >= kMaxName || path.size() >= kMaxPath) {
            break;
        }
        struct stat st;
        if (::stat(path.c_str(), &st) != 0) {
            break;
        }
        entries.push_back(DirEntry{path, ent->d_name, S_ISDIR(st.st_mode)});
    }
    ::closedir(dir);
    return entries;
}

// Callback for nftw in removeDirectory. A nonzero return stops the walk and becomes nftw's own
// result, so the first entry that cannot be removed ends the removal with -1.
int removeEntryReportingPerror(const char* path, const struct stat*, int, struct FTW*)
{
    const int result = ::remove(path);
    if (result != 0) {
        std::perror(path);
    }
    return result;
}

} // namespace

// ---- ResizableBufferAdapter<Data> ---------------------------------------------------------

void ResizableBufferAdapter<Data>::resize(size_t size)
{
    // The Data's block belongs to the malloc family, since it is grown with realloc and released
    // with free here. fastSet merely swaps pointer and size, so the old block must already be
    // dealt with when it is called.
    const size_t current = static_cast<size_t>(_buffer->getSize());
    if (size == current) {
        return;
    }
    unsigned char* old = _buffer->getBytes();
    // realloc of 0 bytes may free and answer null: an empty Data holds no block instead.
    if (size == 0) {
        std::free(old);
        _buffer->fastSet(nullptr, 0);
        return;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(old, size));
    // On failure realloc leaves the old block valid, and the Data keeps it with its old size. The
    // caller has to compare sizes to notice, as getContents does.
    if (grown != nullptr) {
        _buffer->fastSet(grown, static_cast<ssize_t>(size));
    }
}

// ---- shared instance ----------------------------------------------------------------------

FileUtils* FileUtils::s_sharedFileUtils = nullptr;
// Static, so the setting survives a change of the shared instance through setDelegate or
// destroyInstance.
bool FileUtils::s_popupNotify = true;

// The pointer is cleared after the delete so that a later setDelegate does not delete the same
// object again.
void FileUtils::destroyInstance()
{
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

// Takes ownership of the delegate and deletes the previous instance, so pointers to the old one
// are dead afterwards. Passing the current instance again must do nothing, or the object being
// installed would be deleted first.
void FileUtils::setDelegate(FileUtils* delegate)
{
    if (delegate == s_sharedFileUtils) {
        return;
    }
    delete s_sharedFileUtils;
    s_sharedFileUtils = delegate;
}

// Queues the function with the network manager's scheduler, which is how a result gets from a
// worker back to the main thread.
void FileUtils::deliverOnMainThread(std::function<void()> function)
{
    NetworkMgr::getInstance()->getScheduler()->performFunctionInMainThread(std::move(function));
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// Seeds both search arrays with one entry. fullPathForFilename loops over one inside the other, so
// if either were empty no relative name would be found.
bool FileUtils::init()
{
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

// Needed after files have moved or gone: a cached hit is returned without looking at the disk
// again.
void FileUtils::purgeCachedEntries()
{
    _fullPathCache.clear();
}

// ---- reading ------------------------------------------------------------------------------

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    // The status of getContents is dropped here, so an empty string can mean a missing file or an
    // empty one, and a read that stops early yields the part that arrived.
    std::string s;
    ResizableBufferAdapter<std::string> adapter(&s);
    getContents(filename, &adapter);
    return s;
}

Data FileUtils::getDataFromFile(const std::string& filename)
{
    Data d;
    ResizableBufferAdapter<Data> adapter(&d);
    getContents(filename, &adapter);
    return d;
}

// Sizes the buffer from the open file, reads in one go and reports how far it got. When the name
// is empty, unresolved or cannot be opened, the buffer is left as it was; after a short read it is
// cut to the bytes that arrived.
FileUtils::ContentStatus FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer)
{
    if (filename.empty()) {
        return ContentStatus::CONTENT_NOT_FOUND;
    }
    FileUtils* fs = FileUtils::getInstance();
    const std::string fullPath = fs->fullPathForFilename(filename);
    if (fullPath.empty()) {
        return ContentStatus::CONTENT_NOT_FOUND;
    }
    FILE* fp = zvp::OpenRegularStreamForReading(fs->getSuitableFOpen(fullPath));
    if (fp == nullptr) {
        return ContentStatus::CONTENT_OPEN_FAILED;
    }
    struct stat st;
    // The size is asked of the open stream and not of the path, so it belongs to the very file
    // being read even if the path is replaced meanwhile.
    if (::fstat(::fileno(fp), &st) != 0) {
        std::fclose(fp);
        return ContentStatus::CONTENT_READ_FAILED;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    buffer->resize(size);
    size_t readSize = 0;
    // A Data whose block could not grow keeps its old, smaller one: it is not written past
    // its end.
    bool room = buffer->buffer() != nullptr;
    // The size comparison applies to Data alone, because its resize can fail silently. A failed
    // growth then leaves readSize at 0, and the check after the read shrinks the buffer to nothing
    // and reports a failed read.
    if (auto* data = dynamic_cast<ResizableBufferAdapter<Data>*>(buffer)) {
        room = room && data->size() == size;
    }
    if (size > 0 && room) {
        readSize = std::fread(buffer->buffer(), 1, size, fp);
    }
    std::fclose(fp);
    // With 100 bytes expected and 60 read, the buffer is cut to 60 and the status tells the caller
    // that the content is incomplete.
    if (readSize < size) {
        buffer->resize(readSize);
        return ContentStatus::CONTENT_READ_FAILED;
    }
    return ContentStatus::CONTENT_OK;
}

// The mode is ignored; the bytes are read as they are. The caller receives the block and has to
// release it with free, as it comes from realloc in the Data adapter.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* /*mode*/, ssize_t* size)
{
    Data d;
    ResizableBufferAdapter<Data> adapter(&d);
    if (getContents(filename, &adapter) != ContentStatus::CONTENT_OK) {
        if (size != nullptr) {
            *size = 0;
        }
        return nullptr;
    }
    ssize_t taken = 0;
    // The block has to leave the Data before d goes out of scope, or the returned pointer would
    // refer to freed memory.
    unsigned char* bytes = d.takeBuffer(&taken);
    if (size != nullptr) {
        *size = taken;
    }
    return bytes;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename, ssize_t* size)
{
    // Set before the first exit, so a failure further down leaves the caller with a null block and
    // a size of 0.
    if (size != nullptr) {
        *size = 0;
    }
    if (zipFilePath.empty()) {
        return nullptr;
    }
    unzFile file = unzOpen(FileUtils::getInstance()->getSuitableFOpen(zipFilePath).c_str());
    if (file == nullptr) {
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    // A loop that runs once: break jumps to the shared unzClose, so the archive is closed on each
    // path after it was opened.
    do {
        // The last argument asks minizip for a case-sensitive match of the entry name.
        if (unzLocateFile(file, filename.c_str(), 1) != UNZ_OK) {
            break;
        }
        char entryName[260];
        unz_file_info info;
        if (unzGetCurrentFileInfo(file, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        if (unzOpenCurrentFile(file) != UNZ_OK) {
            break;
        }
        // The declared size is the archive's word, not a fact: the block only grows as bytes
        // actually arrive, and an entry that ends early or fails its check gives nothing.
        const size_t declared = info.uncompressed_size;
        size_t capacity = 0;
        size_t filled = 0;
        bool failed = false;
        while (filled < declared) {
            if (filled == capacity) {
                // Capacity starts at 64 KiB and doubles, capped at the declared size. An entry
                // declaring 200000 bytes goes through 65536, 131072 and 200000, and the later
                // steps are taken only once the earlier block is full.
                size_t next = capacity == 0 ? 65536 : capacity * 2;
                if (next > declared) {
                    next = declared;
                }
                auto* grown = static_cast<unsigned char*>(std::realloc(buffer, next));
                // The result goes into a separate pointer, since buffer must still point to the
                // old block for the free below if growing fails.
                if (grown == nullptr) {
                    failed = true;
                    break;
                }
                buffer = grown;
                capacity = next;
            }
            const size_t want = capacity - filled;
            // A request is at most 1 GiB, so it fits the unsigned length parameter and the count
            // read fits the int that comes back.
            const unsigned chunk = want > 0x40000000u ? 0x40000000u : static_cast<unsigned>(want);
            const int got = unzReadCurrentFile(file, buffer + filled, chunk);
            // Zero means the stream ended before the declared size was reached, a negative value
            // is a minizip error; neither is accepted as a full entry.
            if (got <= 0) {
                failed = true;
                break;
            }
            filled += static_cast<size_t>(got);
        }
        if (!failed && declared == 0) {
            // An empty entry still gives a block the caller can free.
            buffer = static_cast<unsigned char*>(std::malloc(1));
            failed = buffer == nullptr;
        }
        if (!failed) {
            // One more read reaches the end of the stream, where the checksum is compared.
            unsigned char probe;
            // Zero is the one good answer here: a positive count would mean that the entry holds
            // more than it declared.
            if (unzReadCurrentFile(file, &probe, 1) != 0) {
                failed = true;
            }
        }
        // Closing is part of the check: minizip reports a checksum mismatch from this call once
        // the entry has been read to its end.
        if (unzCloseCurrentFile(file) != UNZ_OK) {
            failed = true;
        }
        if (failed) {
            std::free(buffer);
            buffer = nullptr;
            break;
        }
        if (size != nullptr) {
            *size = static_cast<ssize_t>(declared);
        }
    } while (false);
    unzClose(file);
    return buffer;
}

// ---- resolution ---------------------------------------------------------------------------

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    // Returns an empty string when nothing is found. An absolute path comes back unchecked, so a
    // non-empty answer proves existence just for names that went through the search.
    if (filename.empty()) {
        return std::string();
    }
    if (isAbsolutePath(filename)) {
        return filename;
    }
    // Keyed by the name as the caller gave it, before the lookup dictionary is applied; that is
    // why a new dictionary has to clear the cache.
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) {
        return cached->second;
    }
    const std::string newFilename = getNewFilename(filename);
    // The search path is the outer loop: a file in the first search path wins over one in the
    // second, even if the second has it under a preferred resolution folder.
    for (const auto& searchIt : _searchPathArray) {
        for (const auto& resolutionIt : _searchResolutionsOrderArray) {
            const std::string fullpath = getPathForFilename(newFilename, resolutionIt, searchIt);
            if (!fullpath.empty()) {
                // Misses are not stored, so a file that appears later is found by the next call.
                _fullPathCache.insert(std::make_pair(filename, fullpath));
                return fullpath;
            }
        }
    }
    return std::string();
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    // A name without an entry in the dictionary is passed through unchanged.
    auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end()) {
        return filename;
    }
    return it->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    std::string directory;
    std::string file;
    // The resolution folder goes between the name's directory and the file itself: "/res/" with
    // "ui/a.png" and "hd/" is tried as "/res/ui/hd/a.png".
    splitAtLastSlash(filename, &directory, &file);
    const std::string path = searchPath + directory + resolutionDirectory;
    return getFullPathForDirectoryAndFilename(path, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const
{
    std::string ret = directory;
    if (!directory.empty() && directory.back() != '/') {
        ret += '/';
    }
    ret += filename;
    // The existence check is what turns a candidate into a hit; an empty result tells
    // fullPathForFilename to try the next combination.
    if (!isFileExistInternal(ret)) {
        ret.clear();
    }
    return ret;
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

// Keeps the list as given in _originalSearchPaths and builds the usable one from it: relative
// entries are put under the default root, and the default root is appended last if the list does
// not name it.
void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    bool existDefaultRootPath = false;
    // setDefaultResourceRootPath passes the member itself to have the usable list rebuilt, and
    // then there is nothing to copy.
    if (&searchPaths != &_originalSearchPaths) {
        _originalSearchPaths = searchPaths;
    }
    _fullPathCache.clear();
    _searchPathArray.clear();
    for (const auto& path : _originalSearchPaths) {
        std::string prefix;
        if (!isAbsolutePath(path)) {
            prefix = _defaultResRootPath;
        }
        std::string fullPath = prefix + path;
        // An empty entry stands for the default root, which already carries its slash when it has
        // one.
        if (!path.empty() && path.back() != '/') {
            fullPath += "/";
        }
        if (!existDefaultRootPath && path == _defaultResRootPath) {
            existDefaultRootPath = true;
        }
        _searchPathArray.push_back(fullPath);
    }
    if (!existDefaultRootPath) {
        _searchPathArray.push_back(_defaultResRootPath);
    }
}

void FileUtils::addSearchPath(const std::string& searchpath, const bool front)
{
    std::string prefix;
    if (!isAbsolutePath(searchpath)) {
        prefix = _defaultResRootPath;
    }
    // The original list gets the path as given, the usable one the path with root and slash. The
    // former has to stay raw so that a later change of the root can be applied to it.
    const std::string path = withTrailingSlash(prefix + searchpath);
    if (front) {
        _originalSearchPaths.insert(_originalSearchPaths.begin(), searchpath);
        _searchPathArray.insert(_searchPathArray.begin(), path);
    } else {
        _originalSearchPaths.push_back(searchpath);
        // A default root at the end stays there as the last resort: {"/a/", "/res/"} plus "/b"
        // becomes {"/a/", "/b/", "/res/"}.
        if (!_searchPathArray.empty() && _searchPathArray.back() == _defaultResRootPath) {
            _searchPathArray.insert(_searchPathArray.end() - 1, path);
        } else {
            _searchPathArray.push_back(path);
        }
    }
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    if (_defaultResRootPath == path) {
        return;
    }
    _fullPathCache.clear();
    _defaultResRootPath = withTrailingSlash(path);
    // The entries of _searchPathArray have the old root baked in, so they are built again from the
    // originals. The new root must be set before this call, as setSearchPaths reads it.
    setSearchPaths(_originalSearchPaths);
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    if (_searchResolutionsOrderArray == searchResolutionsOrder) {
        return;
    }
    bool existDefault = false;
    _fullPathCache.clear();
    _searchResolutionsOrderArray.clear();
    for (const auto& iter : searchResolutionsOrder) {
        // The empty folder means "directly in the directory". Its place in the list is kept if the
        // caller names it, otherwise it goes last: {"hd"} becomes {"hd/", ""}, so plain files are
        // still found.
        if (!existDefault && iter.empty()) {
            existDefault = true;
        }
        _searchResolutionsOrderArray.push_back(withTrailingSlash(iter));
    }
    if (!existDefault) {
        _searchResolutionsOrderArray.push_back("");
    }
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, const bool front)
{
    const std::string resOrder = withTrailingSlash(order);
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), resOrder);
    } else {
        _searchResolutionsOrderArray.push_back(resOrder);
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const
{
    return _searchResolutionsOrderArray;
}
const std::vector<std::string>& FileUtils::getSearchPaths() const
{
    return _searchPathArray;
}
const std::vector<std::string>& FileUtils::getOriginalSearchPaths() const
{
    return _originalSearchPaths;
}

void FileUtils::setWritablePath(const std::string& writablePath)
{
    _writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify = notify;
}
bool FileUtils::isPopupNotify() const
{
    return s_popupNotify;
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    // Cached paths were found through the old dictionary and could now point to the wrong file.
    _fullPathCache.clear();
    _filenameLookupDict = filenameLookupDict;
}

// The dictionary is replaced only after the last check has passed; on each earlier return the
// current one stays in force. The file needs a "metadata" map with version 1 and a "filenames"
// map.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return;
    }
    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    if (dict.empty()) {
        return;
    }
    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) {
        return;
    }
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1) {
        return;
    }
    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) {
        return;
    }
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    // Takes the directory of relativeFile: "ui/main.plist" with "bg.png" gives "ui/bg.png".
    // Without a slash rfind returns npos, which wraps to 0 when 1 is added, so the prefix is
    // empty.
    return relativeFile.substr(0, relativeFile.rfind('/') + 1) + getNewFilename(filename);
}

// ---- property lists: the platform part reads and writes them -------------------------------

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/)
{
    // With this empty answer loadFilenameLookupDictionaryFromFile stops early, so it takes a
    // platform override to load a dictionary.
    return ValueMap();
}
ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/)
{
    return ValueMap();
}
bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/)
{
    return false;
}
ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/)
{
    return ValueVector();
}
void FileUtils::valueMapCompact(ValueMap& /*valueMap*/) {}
void FileUtils::valueVectorCompact(ValueVector& /*valueVector*/) {}

// ---- writing ------------------------------------------------------------------------------

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath)
{
    Data data;
    // The Data borrows the string's bytes to avoid a copy. That works because writeDataToFile
    // takes it as const and does no more than read from it.
    data.fastSet(reinterpret_cast<unsigned char*>(const_cast<char*>(dataStr.data())),
                 static_cast<ssize_t>(dataStr.size()));
    const bool ok = writeDataToFile(data, fullPath);
    // The bytes are the string's: the Data must not free them.
    data.fastSet(nullptr, 0);
    return ok;
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath)
{
    // An empty target is refused here, before anything is written.
    const std::string target = FileUtils::getInstance()->getSuitableFOpen(fullPath);
    if (target.empty()) {
        return false;
    }
    // Written beside the target and renamed over it, so a crash leaves the old file or the
    // new one, never half of either (a device or FIFO at the path takes the bytes in place).
    const size_t size = data.getSize() > 0 ? static_cast<size_t>(data.getSize()) : 0;
    // A Data without bytes writes an empty file, and a size without a block counts as 0, so no
    // null pointer is paired with a length.
    const void* bytes = size > 0 ? data.getBytes() : nullptr;
    return zvp::WriteFileReplacing(target, bytes, bytes != nullptr ? size : 0, nullptr);
}

// The two property-list writers with a const container live with the platform part.

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const
{
    // The name passes unchanged; the methods that open or write files go through this call on the
    // shared instance, which makes it the one place to adapt a path.
    return filenameUtf8;
}

// ---- existence ----------------------------------------------------------------------------

bool FileUtils::isFileExist(const std::string& filename) const
{
    // An absolute path is checked on the disk, whereas a relative one exists if the search, or its
    // cache, has an answer.
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename);
    }
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    struct stat st;
    return ::stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    // Unlike a cached file name, a cached directory is checked on the disk again before the answer
    // is given.
    auto cached = _fullPathCache.find(dirPath);
    if (cached != _fullPathCache.end()) {
        return isDirectoryExistInternal(cached->second);
    }
    for (const auto& searchIt : _searchPathArray) {
        for (const auto& resolutionIt : _searchResolutionsOrderArray) {
            // Here the resolution folder follows the whole name: "/res/", "ui" and "" give
            // "/res/ui". When the joined path is absolute, fullPathForFilename returns it as it
            // is, so the directory check decides.
            const std::string fullpath = fullPathForFilename(searchIt + dirPath + resolutionIt);
            if (!fullpath.empty() && isDirectoryExistInternal(fullpath)) {
                // Stored in the same cache that fullPathForFilename reads, so listFiles can
                // resolve the directory's relative name afterwards.
                _fullPathCache.insert(std::make_pair(dirPath, fullpath));
                return true;
            }
        }
    }
    return false;
}

std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    std::string fileExtension;
    // The dot is part of the result: "Icon.PNG" gives ".png". A path without a dot gives an empty
    // string.
    const size_t pos = filePath.find_last_of('.');
    if (pos != std::string::npos) {
        fileExtension = filePath.substr(pos);
        for (char& c : fileExtension) {
            // The cast to unsigned char matters for UTF-8 names: tolower is undefined for negative
            // values other than EOF.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return fileExtension;
}

// ---- directories and files ----------------------------------------------------------------

bool FileUtils::createDirectory(const std::string& path)
{
    if (isDirectoryExist(path)) {
        return true;
    }
    // The parts keep their separators, so adding them up gives each parent in turn: "/a/b" splits
    // into "/", "a/" and "b", tried as "/", "/a/" and "/a/b".
    std::vector<std::string> dirs;
    size_t start = 0;
    size_t found = path.find_first_of("/\\", start);
    while (found != std::string::npos) {
        dirs.push_back(path.substr(start, found - start + 1));
        start = found + 1;
        found = path.find_first_of("/\\", start);
    }
    if (start < path.size()) {
        dirs.push_back(path.substr(start));
    }
    std::string subpath;
    for (const auto& dir : dirs) {
        subpath += dir;
        DIR* d = ::opendir(subpath.c_str());
        if (d != nullptr) {
            ::closedir(d);
            continue;
        }
        // EEXIST is no failure: the directory may have been made by someone else since opendir, or
        // may exist without being readable. Parents created before a real failure are left in
        // place.
        if (::mkdir(subpath.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& path)
{
    // FTW_DEPTH delivers the contents before their directory, which remove needs to be empty.
    // FTW_PHYS keeps the walk from following symbolic links, so a link is removed and its target
    // is left alone. At most 64 directories are held open.
    return ::nftw(path.c_str(), removeEntryReportingPerror, 64, FTW_DEPTH | FTW_PHYS) != -1;
}

bool FileUtils::removeFile(const std::string& path)
{
    // remove also deletes an empty directory, not just a file.
    return ::remove(path.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath)
{
    // An existing file at the new path is replaced; moving between file systems fails.
    return std::rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name)
{
    // The parts are joined as they are, so path has to end with its own slash.
    return renameFile(path + oldname, path + name);
}

// Two answers stand for "no size": 0 when a relative name cannot be resolved, -1 when stat fails
// on the path. An empty file gives 0 as well.
long FileUtils::getFileSize(const std::string& filepath)
{
    std::string fullpath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullpath = fullPathForFilename(filepath);
        if (fullpath.empty()) {
            return 0;
        }
    }
    struct stat info;
    if (::stat(fullpath.c_str(), &info) != 0) {
        return -1;
    }
    return static_cast<long>(info.st_size);
}

std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const
{
    std::vector<std::string> files;
    const std::string fullpath = fullPathForFilename(dirPath);
    if (!isDirectoryExist(fullpath)) {
        return files;
    }
    for (const auto& entry : readDirectory(fullpath)) {
        // The closing slash is how a caller tells directories from files in the flat list of
        // strings.
        files.push_back(entry.isDir ? entry.path + "/" : entry.path);
    }
    return files;
}

// Appends to the caller's list without clearing it, which lets the recursion collect into one
// vector. A directory comes right before its contents.
void FileUtils::listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const
{
    const std::string fullpath = fullPathForFilename(dirPath);
    if (files == nullptr || !isDirectoryExist(fullpath)) {
        return;
    }
    for (const auto& entry : readDirectory(fullpath)) {
        // Skipping "." and ".." keeps the recursion from going round in circles; hidden files and
        // directories are left out by the same test.
        if (entry.name[0] == '.') {
            continue;
        }
        if (entry.isDir) {
            const std::string sub = entry.path + "/";
            files->push_back(sub);
            listFilesRecursively(sub, files);
        } else {
            files->push_back(entry.path);
        }
    }
}

// ---- asynchronous forms -------------------------------------------------------------------

void FileUtils::getStringFromFile(const std::string& path, std::function<void(std::string)> callback)
{
    // The name is resolved before the job is handed over. If the result is absolute, the job's own
    // lookup returns at once and leaves the unlocked path cache alone; an unresolved name arrives
    // empty and yields an empty string.
    performOperationOffthread([](const std::string& full) { return FileUtils::getInstance()->getStringFromFile(full); },
                              std::move(callback), fullPathForFilename(path));
}

void FileUtils::getDataFromFile(const std::string& filename, std::function<void(Data)> callback)
{
    performOperationOffthread([](const std::string& full) { return FileUtils::getInstance()->getDataFromFile(full); },
                              std::move(callback), fullPathForFilename(filename));
}

void FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath, std::function<void(bool)> callback)
{
    // The text is moved into the job, so the caller's string need not outlive the call.
    performOperationOffthread(
        [](const std::string& text, const std::string& path) {
            return FileUtils::getInstance()->writeStringToFile(text, path);
        },
        std::move(callback), std::move(dataStr), fullPath);
}

void FileUtils::writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback)
{
    performOperationOffthread(
        [](const Data& bytes, const std::string& path) {
            return FileUtils::getInstance()->writeDataToFile(bytes, path);
        },
        std::move(callback), std::move(data), fullPath);
}

void FileUtils::writeValueMapToFile(ValueMap dict, const std::string& fullPath, std::function<void(bool)> callback)
{
    performOperationOffthread(
        [](ValueMap& map, const std::string& path) {
            // The job holds the map as a modifiable object; the cast makes the call match the
            // writer that takes a const container.
            return FileUtils::getInstance()->writeValueMapToFile(static_cast<const ValueMap&>(map), path);
        },
        std::move(callback), std::move(dict), fullPath);
}

void FileUtils::writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                       std::function<void(bool)> callback)
{
    performOperationOffthread(
        [](const ValueVector& list, const std::string& path) {
            return FileUtils::getInstance()->writeValueVectorToFile(list, path);
        },
        std::move(callback), std::move(vecData), fullPath);
}

void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback)
{
    // A name that was not found arrives empty, and isFileExist answers false for it.
    performOperationOffthread([](const std::string& full) { return FileUtils::getInstance()->isFileExist(full); },
                              std::move(callback), fullPathForFilename(filename));
}

void FileUtils::isDirectoryExist(const std::string& fullPath, std::function<void(bool)> callback)
{
    performOperationOffthread([](const std::string& path) { return FileUtils::getInstance()->isDirectoryExist(path); },
                              std::move(callback), fullPath);
}

void FileUtils::createDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread([](const std::string& path) { return FileUtils::getInstance()->createDirectory(path); },
                              std::move(callback), dirPath);
}

void FileUtils::removeDirectory(const std::string& dirPath, std::function<void(bool)> callback)
{
    performOperationOffthread([](const std::string& path) { return FileUtils::getInstance()->removeDirectory(path); },
                              std::move(callback), dirPath);
}

void FileUtils::removeFile(const std::string& filepath, std::function<void(bool)> callback)
{
    // An unresolved name arrives empty; remove fails on an empty path, so the callback gets false.
    performOperationOffthread([](const std::string& full) { return FileUtils::getInstance()->removeFile(full); },
                              std::move(callback), fullPathForFilename(filepath));
}

void FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                           std::function<void(bool)> callback)
{
    performOperationOffthread([](const std::string& dir, const std::string& from,
                                 const std::string& to) { return FileUtils::getInstance()->renameFile(dir, from, to); },
                              std::move(callback), path, oldname, name);
}

void FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                           std::function<void(bool)> callback)
{
    performOperationOffthread(
        [](const std::string& from, const std::string& to) { return FileUtils::getInstance()->renameFile(from, to); },
        std::move(callback), oldfullpath, newfullpath);
}

void FileUtils::getFileSize(const std::string& filepath, std::function<void(long)> callback)
{
    // An unresolved name arrives empty and gives 0, the same answer as the synchronous form.
    performOperationOffthread([](const std::string& full) { return FileUtils::getInstance()->getFileSize(full); },
                              std::move(callback), fullPathForFilename(filepath));
}

} // namespace netlib
