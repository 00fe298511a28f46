#pragma once
// The two folders a run stands on, checked before the first frame: the data folder must be
// a data kit (the files the boot reads are there), the Documents folder must take new files
// and belong to this run alone. Each check gives a one-line reason when it refuses.
#include <string>
#include <vector>

namespace zv::host {

// mkdir -p; false with the failing part and errno's text in *why.
bool MakeFolders(const std::string& path, std::string* why);

// Whether `dataDir` holds every file of `needed` (paths below it) as a regular file. The
// reason names the first one missing and, for the default kit (`isDefault`), how the build
// makes it; a folder that is itself the kit's data/ folder is pointed to its parent.
bool CheckDataKit(const std::string& dataDir, const std::vector<std::string>& needed, bool isDefault, std::string* why);
// Whether the kit's layout list ("data/xml_ui/filename.xml") names layouts of the screen
// class a width x height screen takes (its aspect folder, "scr16to9" ...): the menus of a
// class without layouts would show no buttons. The reason names the size, its class, the
// classes the kit has and a size to use instead.
bool CheckScreenLayouts(const std::string& dataDir, int width, int height, std::string* why);

// Whether the save files can be written into the (existing) Documents folder.
bool CheckDocumentsWritable(const std::string& documentsDir, std::string* why);

// One run per Documents folder: an exclusive flock on kDocumentsLockName in it, held until
// the object goes. Two games saving into one folder would overwrite each other's records.
class DocumentsLock {
public:
    DocumentsLock() = default;
    ~DocumentsLock();
    DocumentsLock(const DocumentsLock&) = delete;
    DocumentsLock& operator=(const DocumentsLock&) = delete;

    // False with the reason (another run holds it, or the lock file cannot be made).
    bool Take(const std::string& documentsDir, std::string* why);

private:
    int fd_ = -1;
};

inline constexpr const char* kDocumentsLockName = ".zipvane.lock";

} // namespace zv::host
