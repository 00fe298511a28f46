// Entry point of the program; the host (game/app/host) owns everything after this, and the
// application it runs is the game's own delegate.
#include <memory>
#include <string>
#include <vector>

#include "game/app/host/Host.h"
#include "game/app/shell/BootFiles.h"
#include "game/app/shell/ZipvaneAppDelegate.h"

int main(int argc, char** argv) {
    return zv::host::RunHost(
        argc, argv,
        [](const zv::host::HostOptions&) -> std::unique_ptr<zvp::ApplicationDelegate> {
            return std::make_unique<ZipvaneAppDelegate>();
        },
        std::vector<std::string>(kBootDataFiles.begin(), kBootDataFiles.end()));
}
