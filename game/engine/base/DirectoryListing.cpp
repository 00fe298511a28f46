#include "game/engine/base/DirectoryListing.h"

namespace Quelm::Base {

// The device build never walks folders of its own: packages are built on the desktop, so
// the listing stays empty and AddDirectory adds nothing.
void DirectoryListing::Read(const std::string&, DirectoryListing*) {}

uint32_t GetFileAttributes(const std::string&) { return 0xFFFFFFFFu; }

int CreateDirectory(const std::string&) { return 0; }

} // namespace Quelm::Base
