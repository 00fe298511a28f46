/*
 * Resolves resource names to paths on disk, manages folders, and converts property-list files to
 * and from Value trees. A relative name goes through pathForResource, which keeps it inside the
 * bundle folder and answers with an absolute path or with empty text; an absolute one is tested
 * directly with stat. Reading goes from file bytes through the plist parser to a map or vector,
 * and a root of the wrong kind gives an empty container. Writing turns the container into XML text
 * and hands it to the base class's string writer. The two compact methods call each other to strip
 * empty values from nested containers.
 */
#include "framework/netlib/FileUtils_apple.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>

#include "framework/netlib/Log.h"
#include "framework/netlib/PropertyList.h"
#include "platform/foundation/Paths.h"

namespace netlib {

namespace {

// True for folders as well as files. Since stat follows symbolic links, a link whose target is
// gone counts as absent.
bool pathExists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A bundle answers with absolute paths, so that a resolved name is never searched again
// relative to something else.
std::string absoluteFolder(const std::string& dir)
{
    if (!dir.empty() && dir[0] == '/') {
        return dir;
    }
    // When the working directory cannot be read, the folder is returned as it came, still
    // relative.
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof(cwd)) == nullptr) {
        return dir;
    }
    std::string base = cwd;
    if (dir.empty() || dir == ".") {
        return base;
    }
    std::string rel = dir;
    if (rel.compare(0, 2, "./") == 0) {
        rel.erase(0, 2);
    }
    // A working directory of "/" already ends in the separator, so it is not added twice: "./data"
    // becomes "/data" there, and "/home/data" under "/home".
    return base == "/" ? "/" + rel : base + "/" + rel;
}

// A relative resource name counts from the bundle's top: one whose ".." parts would take it
// above that top names nothing inside the bundle.
bool staysInside(const std::string& relative)
{
    // Depth counts the folders below the top and may never go negative, even if later parts climb
    // back. "a/../b" runs 1, 0, 1 and passes; "a/../../b" runs 1, 0, -1 and is refused at the
    // second "..".
    int depth = 0;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) {
            end = relative.size();
        }
        const std::string part = relative.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) {
                return false;
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        // For the last part, end equals the size, so start moves one past it and the loop stops.
        start = end + 1;
    }
    return true;
}

// Called by nftw for each entry. A non-zero result ends the walk and becomes nftw's own result, so
// the first entry that cannot be removed stops the whole removal.
int removeEntryLogging(const char* path, const struct stat*, int, struct FTW*)
{
    const int result = ::remove(path);
    if (result != 0) {
        log("Fail to remove: %s ", path);
    }
    return result;
}

} // namespace

// Holds the bundle pointer without owning it; destroying this object leaves the bundle alone.
struct FileUtilsApple::IMPL {
    explicit IMPL(NSBundle* bundle) : bundle_(bundle) {}
    void setBundle(NSBundle* bundle) { bundle_ = bundle; }
    NSBundle* getBundle() const { return bundle_; }

private:
    NSBundle* bundle_;
};

FileUtils* FileUtils::getInstance()
{
    if (s_sharedFileUtils == nullptr) {
        FileUtilsApple* created = new (std::nothrow) FileUtilsApple();
        if (created == nullptr) {
            return nullptr;
        }
        s_sharedFileUtils = created;
        // A failed init clears the pointer again, so the caller gets null and the next call starts
        // over with a new object.
        if (!s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

FileUtilsApple::FileUtilsApple() : pimpl_(new IMPL(nullptr)) {}

// Defined here, where IMPL is a complete type, because unique_ptr needs that to delete it.
FileUtilsApple::~FileUtilsApple() = default;

void FileUtilsApple::setBundle(NSBundle* bundle)
{
    pimpl_->setBundle(bundle);
}

std::string FileUtilsApple::pathForResource(const std::string& name, const std::string& directory) const
{
    if (name.empty()) {
        return std::string();
    }
    std::string relative = directory;
    if (!relative.empty() && relative.back() != '/') {
        relative += '/';
    }
    relative += name;
    // The check covers directory and name joined, since a ".." in the name may legitimately cancel
    // a folder of the directory: "img/" with "../a.png" is accepted.
    if (!staysInside(relative)) {
        return std::string();
    }
    const NSBundle* bundle = pimpl_->getBundle();
    // The bundle is read on every call, so a change through setBundle applies from the next
    // lookup. Null selects the main bundle's resource folder.
    std::string root = absoluteFolder(bundle != nullptr ? bundle->resourcePath : zvp::Paths::BundleResourceDir());
    if (root.empty() || root.back() != '/') {
        root += '/';
    }
    const std::string candidate = root + relative;
    return pathExists(candidate) ? candidate : std::string();
}

std::string FileUtilsApple::getWritablePath() const
{
    // A path that was set is returned exactly as given; only the Documents default below gets a
    // closing slash.
    if (!_writablePath.empty()) {
        return _writablePath;
    }
    std::string dir = zvp::Paths::DocumentsDir();
    if (dir.empty() || dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

bool FileUtilsApple::isFileExistInternal(const std::string& filePath) const
{
    if (filePath.empty()) {
        return false;
    }
    if (filePath[0] == '/') {
        return pathExists(filePath);
    }
    // Splits after the last slash, which stays with the folder: "img/a.png" gives "img/" and
    // "a.png". A name ending in a slash leaves an empty file part, which pathForResource answers
    // with empty text, so the result is false.
    const size_t pos = filePath.find_last_of('/');
    std::string path;
    std::string file;
    if (pos != std::string::npos) {
        file = filePath.substr(pos + 1);
        path = filePath.substr(0, pos + 1);
    } else {
        file = filePath;
    }
    return !pathForResource(file, path).empty();
}

std::string FileUtilsApple::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const
{
    if (!directory.empty() && directory[0] == '/') {
        // Nothing is inserted between the two, so an absolute directory must already end in a
        // slash. The relative branch has no such need, as pathForResource adds one.
        const std::string fullPath = directory + filename;
        if (pathExists(fullPath)) {
            return fullPath;
        }
        return std::string();
    }
    return pathForResource(filename, directory);
}

bool FileUtilsApple::createDirectory(const std::string& path)
{
    if (isDirectoryExist(path)) {
        return true;
    }
    if (path.empty()) {
        return false;
    }
    // Every missing folder on the way is made; one already there (a folder) is passed.
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Each round takes a longer prefix: "/a/b" yields "/a", then "/a/b". Searching from pos +
        // 1 steps over a leading slash. Prefixes ending in a slash come from doubled or closing
        // slashes and name a folder already handled.
        pos = path.find('/', pos + 1);
        const std::string prefix = path.substr(0, pos);
        if (prefix.empty() || prefix.back() == '/') {
            continue;
        }
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            return false;
        }
    }
    // EEXIST is also reported when a plain file has the name, so the end result is tested instead
    // of trusting the loop.
    return isDirectory(path);
}

bool FileUtilsApple::removeDirectory(const std::string& path)
{
    if (path.empty()) {
        return false;
    }
    // FTW_DEPTH visits the contents before their folder, which must be empty to be removed.
    // FTW_PHYS keeps the walk from following symbolic links, so a link is deleted and its target
    // stays. At most 64 descriptors are held open.
    return ::nftw(path.c_str(), removeEntryLogging, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

// ---- property lists -----------------------------------------------------------------------

ValueMap FileUtilsApple::getValueMapFromFile(const std::string& filename)
{
    const Data d = FileUtils::getInstance()->getDataFromFile(filename);
    // The size limit protects the cast to int that getValueMapFromData requires.
    if (d.getSize() <= 0 || d.getSize() > INT_MAX) {
        return ValueMap();
    }
    return getValueMapFromData(reinterpret_cast<const char*>(d.getBytes()), static_cast<int>(d.getSize()));
}

ValueMap FileUtilsApple::getValueMapFromData(const char* filedata, int filesize)
{
    if (filedata == nullptr || filesize <= 0) {
        return ValueMap();
    }
    Value root;
    if (!plist::parse(filedata, static_cast<size_t>(filesize), &root) || root.getType() != Value::Type::MAP) {
        return ValueMap();
    }
    // root is a local about to be destroyed, so its map is moved out instead of copied.
    return std::move(root.asValueMap());
}

ValueVector FileUtilsApple::getValueVectorFromFile(const std::string& filename)
{
    const std::string path = fullPathForFilename(filename);
    if (path.empty()) {
        return ValueVector();
    }
    const Data d = FileUtils::getInstance()->getDataFromFile(path);
    Value root;
    if (d.getSize() <= 0 ||
        !plist::parse(reinterpret_cast<const char*>(d.getBytes()), static_cast<size_t>(d.getSize()), &root) ||
        root.getType() != Value::Type::VECTOR) {
        return ValueVector();
    }
    return std::move(root.asValueVector());
}

bool FileUtilsApple::writeToFile(const ValueMap& dict, const std::string& fullPath)
{
    return writeValueMapToFile(dict, fullPath);
}

bool FileUtils::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath)
{
    // The map is compacted where it lies, although the caller passed it as const: entries
    // holding nothing leave the caller's map too, as they always have.
    valueMapCompact(const_cast<ValueMap&>(dict));
    std::string xml;
    if (!plist::writeXml(Value(dict), &xml)) {
        return false;
    }
    // The qualified call picks the base class's writer even if a subclass overrides
    // writeStringToFile.
    return FileUtils::writeStringToFile(xml, fullPath);
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath)
{
    std::string xml;
    if (!plist::writeXml(Value(vecData), &xml)) {
        return false;
    }
    return FileUtils::writeStringToFile(xml, fullPath);
}

// Only values of type NONE are erased. A nested container that ends up empty stays in place: {a:
// {b: none}} becomes {a: {}}.
void FileUtilsApple::valueMapCompact(ValueMap& valueMap)
{
    for (auto it = valueMap.begin(); it != valueMap.end();) {
        const Value::Type type = it->second.getType();
        if (type == Value::Type::MAP) {
            valueMapCompact(it->second.asValueMap());
        } else if (type == Value::Type::VECTOR) {
            valueVectorCompact(it->second.asValueVector());
        } else if (type == Value::Type::NONE) {
            // erase returns the following entry, so the increment is skipped; otherwise that entry
            // would be missed.
            it = valueMap.erase(it);
            continue;
        }
        ++it;
    }
}

void FileUtilsApple::valueVectorCompact(ValueVector& valueVector)
{
    for (auto it = valueVector.begin(); it != valueVector.end();) {
        const Value::Type type = it->getType();
        if (type == Value::Type::MAP) {
            valueMapCompact(it->asValueMap());
        } else if (type == Value::Type::VECTOR) {
            valueVectorCompact(it->asValueVector());
        } else if (type == Value::Type::NONE) {
            // Later elements move down to fill the gap, so indexes change: [none, 5] becomes [5].
            it = valueVector.erase(it);
            continue;
        }
        ++it;
    }
}

} // namespace netlib
