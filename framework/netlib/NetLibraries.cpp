/*
 * Loads libraries on demand, fills a function table for each and keeps each first answer, null
 * included, in a static, so a failed load is not tried again.
 */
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

// The null test matters because some platforms' dlsym takes a null handle as a search of the whole
// process; a missing library must leave the entry null.
bool bindNetLibraryFunction(void* library, const char* name, void** entry)
{
    *entry = library != nullptr ? dlsym(library, name) : nullptr;
    return *entry != nullptr;
}

const CurlLibrary* curlLibrary()
{
    static const CurlLibrary* const opened =
        openNetLibraryTable<CurlLibrary>(ZV_CURL_SONAME, [](void* library, CurlLibrary& table) {
// Each listed name becomes one call followed by &&, and the closing true ends the chain, so
// binding stops at the first missing function.
#define ZV_BIND(name) bindNetLibraryFunction(library, "curl_" #name, table.name)&&
            if (!(ZV_CURL_FUNCTIONS(ZV_BIND) true)) {
                return false;
            }
#undef ZV_BIND
            // Runs after the whole table is bound and inside the static's initialisation, so no
            // caller gets the table before set-up.
            table.global_init(CURL_GLOBAL_DEFAULT);
            return true;
        });
    return opened;
}

const SslLibrary* sslLibrary()
{
    static const SslLibrary* const opened =
        openNetLibraryTable<SslLibrary>(ZV_SSL_SONAME, [](void* library, SslLibrary& table) {
#define ZV_BIND(name) bindNetLibraryFunction(library, #name, table.name)&&
            return ZV_SSL_FUNCTIONS(ZV_BIND) true;
#undef ZV_BIND
        });
    return opened;
}

const CryptoLibrary* cryptoLibrary()
{
    static const CryptoLibrary* const opened =
        openNetLibraryTable<CryptoLibrary>(ZV_CRYPTO_SONAME, [](void* library, CryptoLibrary& table) {
#define ZV_BIND(name) bindNetLibraryFunction(library, #name, table.name)&&
            return ZV_CRYPTO_FUNCTIONS(ZV_BIND) true;
#undef ZV_BIND
        });
    return opened;
}

} // namespace network
} // namespace netlib
