#pragma once
// A fresh bundle (with its data folder) and Documents folder under one temporary root,
// made the platform's folders for one test and removed afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/foundation/Paths.h"
#include "tests/support/TempDir.h"

// The game keeps the bundle folder once asked; a program that links the game's resource
// paths has it forget the folder whenever a test makes a new one. Weak, so that programs
// without the game (the framework's tests) link as before.
void ResetResourcePathCache() __attribute__((weak));

namespace zvtest {

class TempFolders {
public:
    TempFolders() {
        if (dir_.Path().empty()) ADD_FAILURE() << "cannot make a temporary folder";
        // Never the file system's root: a failed folder leaves the writes nowhere useful.
        root_ = dir_.Path().empty() ? "/tmp/zv_storage_unavailable" : dir_.Path();
        std::error_code ec;
        std::filesystem::create_directories(root_ + "/bundle/data", ec);
        std::filesystem::create_directories(root_ + "/documents", ec);
        zvp::Paths::SetBundleResourceDir(root_ + "/bundle");
        if (ResetResourcePathCache) ResetResourcePathCache();
        zvp::Paths::SetDocumentsDir(root_ + "/documents");
    }

    const std::string& Root() const { return root_; }
    std::string Data(const std::string& name) const { return root_ + "/bundle/data/" + name; }
    std::string Documents(const std::string& name = "") const { return root_ + "/documents/" + name; }

private:
    TempDir dir_;
    std::string root_;
};

} // namespace zvtest
