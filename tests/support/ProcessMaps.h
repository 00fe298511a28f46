#pragma once
// Which shared libraries this process has mapped: the network's libraries must stay out of a
// process until it first goes online.
#include <fstream>
#include <string>

namespace zvtest {

// Whether a library whose file name starts with the given name (as "libcurl.so") is mapped.
inline bool LibraryIsMapped(const std::string& name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, name.size(), name) == 0) return true;
    }
    return false;
}

// The libraries the network code opens when first used, and what they pull in.
inline const char* const kNetworkLibraries[] = {"libcurl.so",   "libssl.so", "libcrypto.so",     "libwebsockets.so",
                                                "libgnutls.so", "libldap",   "libgssapi_krb5.so"};

} // namespace zvtest
