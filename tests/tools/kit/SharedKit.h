#pragma once
// One generated kit per test program (generation takes seconds, more under the
// sanitizers); tests that change a kit work on a copy.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/kit/KitGenerator.h"

namespace kittest {

inline zvkit::KitOptions Options() {
    zvkit::KitOptions o;
    const char* source = std::getenv("ZV_SOURCE_DIR");
    o.shaderDir = std::string(source ? source : ".") + "/bundle/data/shader/glsl";
    o.fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    return o;
}

inline std::string Generate(const zvtest::TempDir& dir, const std::string& name) {
    const std::string root = dir.Path() + "/" + name;
    std::string error;
    EXPECT_TRUE(zvkit::GenerateKitFolder(Options(), root, &error)) << error;
    return root;
}

inline const std::string& SharedKit() {
    static zvtest::TempDir dir;
    static const std::string root = Generate(dir, "shared");
    return root;
}

} // namespace kittest
