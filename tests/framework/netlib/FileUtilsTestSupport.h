#pragma once
// A temporary bundle and Documents folder for the file utilities, with a fresh shared
// instance per test; the host's folders are put back afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/netlib/FileUtils.h"
#include "platform/foundation/Paths.h"
#include "tests/support/TempDir.h"

namespace fileutilstest {

class FileUtilsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bundle.Path().empty());
        ASSERT_FALSE(documents.Path().empty());
        savedBundle = zvp::Paths::BundleResourceDir();
        savedDocuments = zvp::Paths::DocumentsDir();
        zvp::Paths::SetBundleResourceDir(bundle.Path());
        zvp::Paths::SetDocumentsDir(documents.Path());
        netlib::FileUtils::destroyInstance();
        fu = netlib::FileUtils::getInstance();
        ASSERT_NE(fu, nullptr);
    }
    void TearDown() override
    {
        netlib::FileUtils::destroyInstance();
        zvp::Paths::SetBundleResourceDir(savedBundle);
        zvp::Paths::SetDocumentsDir(savedDocuments);
    }

    // Runs Debian's Python on a script with the given arguments; true when it exits with 0.
    static bool runPython(const zvtest::TempDir& scratch, const std::string& script, const std::string& args)
    {
        const std::string file = scratch.Write("script.py", script);
        const std::string cmd = "/usr/bin/python3 " + file + " " + args;
        return std::system(cmd.c_str()) == 0;
    }

    zvtest::TempDir bundle;
    zvtest::TempDir documents;
    netlib::FileUtils* fu = nullptr;

private:
    std::string savedBundle;
    std::string savedDocuments;
};

} // namespace fileutilstest
