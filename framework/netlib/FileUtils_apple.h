#pragma once
// The file service of this platform: relative resource names are found in the application
// bundle (the host's data folder), absolute paths are tested and created directly, the
// Documents folder is the writable path, and property-list files convert to and from Value
// trees.
#include <memory>
#include <string>

#include "framework/netlib/FileUtils.h"

namespace netlib {

// Where relative lookups go: a resource folder standing in for an application bundle. An
// empty root means the application's main bundle, as the host set it up.
struct NSBundle {
    std::string resourcePath;
};

class FileUtilsApple : public FileUtils {
public:
    FileUtilsApple();
    ~FileUtilsApple() override;

    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    bool createDirectory(const std::string& dirPath) override;
    bool removeDirectory(const std::string& dirPath) override;

    // Not retained: a caller that sets another bundle keeps it alive; null goes back to the
    // main bundle.
    void setBundle(NSBundle* bundle);

    // The bundle's answer for a resource: the full path of the file or folder `name` in its
    // subfolder `directory`, or the empty text. Names that climb out of the bundle with ".."
    // are not resources of it.
    std::string pathForResource(const std::string& name, const std::string& directory) const;

    // Keep the asynchronous and const-container overloads of the base visible.
    using FileUtils::createDirectory;
    using FileUtils::removeDirectory;

protected:
    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;
    void valueMapCompact(ValueMap& valueMap) override;
    void valueVectorCompact(ValueVector& valueVector) override;

private:
    struct IMPL;
    std::unique_ptr<IMPL> pimpl_;
};

} // namespace netlib
