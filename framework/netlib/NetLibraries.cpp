#include "framework/netlib/NetLibraries.h"

#include <dlfcn.h>

namespace netlib {
namespace network {

void* openNetLibrary(const char* soname)
{
    // Local: nothing else in the process binds to these libraries by chance. Now: a library
    // whose own dependencies are missing fails here, not at a later call.
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

bool bindNetLibraryFunction(void* library, const char* name, void** entry)
{
    *entry = library != nullptr ? dlsym(library, name) : nullptr;
    return *entry != nullptr;
}

// Each table is filled once, by whichever thread asks first, and kept for the process.
const CurlLibrary* curlLibrary()
{
    static const CurlLibrary* const opened = []() -> const CurlLibrary* {
        static CurlLibrary table;
        void* library = openNetLibrary(ZV_CURL_SONAME);
#define ZV_BIND(name) bindNetLibraryFunction(library, "curl_" #name, table.name)&&
        if (!(ZV_CURL_FUNCTIONS(ZV_BIND) true)) {
            return nullptr;
        }
#undef ZV_BIND
        table.global_init(CURL_GLOBAL_DEFAULT);
        return &table;
    }();
    return opened;
}

const SslLibrary* sslLibrary()
{
    static const SslLibrary* const opened = []() -> const SslLibrary* {
        static SslLibrary table;
        void* library = openNetLibrary(ZV_SSL_SONAME);
#define ZV_BIND(name) bindNetLibraryFunction(library, #name, table.name)&&
        return ZV_SSL_FUNCTIONS(ZV_BIND) true ? &table : nullptr;
#undef ZV_BIND
    }();
    return opened;
}

const CryptoLibrary* cryptoLibrary()
{
    static const CryptoLibrary* const opened = []() -> const CryptoLibrary* {
        static CryptoLibrary table;
        void* library = openNetLibrary(ZV_CRYPTO_SONAME);
#define ZV_BIND(name) bindNetLibraryFunction(library, #name, table.name)&&
        return ZV_CRYPTO_FUNCTIONS(ZV_BIND) true ? &table : nullptr;
#undef ZV_BIND
    }();
    return opened;
}

} // namespace network
} // namespace netlib
