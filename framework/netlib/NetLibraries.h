#pragma once
// The network's libraries (libcurl, OpenSSL, libwebsockets) are opened when a transfer, a
// socket or a digest first needs them, not when the program starts. A game that never goes
// online then never loads them: with what they pull in (TLS stacks, Kerberos, LDAP, PKCS#11),
// their load-time set-up keeps several MiB of the process resident. Each library's functions
// are one table, null when the library or one of its functions cannot be found; callers then
// fail as they do when the library itself fails to start.
#include <curl/curl.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace netlib {
namespace network {

// Opens a library by its run-time name for the rest of the process (worker threads of its own
// may outlive any caller), or null.
void* openNetLibrary(const char* soname);

// Binds one function of an opened library to a table entry; false when it is missing.
bool bindNetLibraryFunction(void* library, const char* name, void** entry);
template <class Function>
bool bindNetLibraryFunction(void* library, const char* name, Function*& entry)
{
    void* found = nullptr;
    if (!bindNetLibraryFunction(library, name, &found)) {
        return false;
    }
    entry = reinterpret_cast<Function*>(found);
    return true;
}

// A library's table, filled by bindAll(library, table) from the opened library; null when the
// library or one of its functions is missing. Each caller keeps the answer in a local static,
// so a table is filled once, by whichever thread asks first, and kept for the process.
template <class Table, class BindAll>
const Table* openNetLibraryTable(const char* soname, BindAll bindAll)
{
    static Table table;
    return bindAll(openNetLibrary(soname), table) ? &table : nullptr;
}

// libcurl's functions, named without their "curl_" prefix (curl's header makes some of the
// full names function-like macros).
#define ZV_CURL_FUNCTIONS(X) \
    X(easy_init)             \
    X(easy_cleanup)          \
    X(easy_setopt)           \
    X(easy_perform)          \
    X(easy_getinfo)          \
    X(easy_strerror)         \
    X(global_init)           \
    X(slist_append)          \
    X(slist_free_all)        \
    X(share_init)            \
    X(share_setopt)

struct CurlLibrary {
#define ZV_CURL_MEMBER(name) decltype(&::curl_##name) name = nullptr;
    ZV_CURL_FUNCTIONS(ZV_CURL_MEMBER)
#undef ZV_CURL_MEMBER
};
// Opened with the library's process-wide set-up done once.
const CurlLibrary* curlLibrary();

#define ZV_SSL_FUNCTIONS(X)             \
    X(SSL_CTX_load_verify_locations)    \
    X(SSL_CTX_set_default_verify_paths) \
    X(SSL_CTX_set_cert_store)

struct SslLibrary {
#define ZV_SSL_MEMBER(name) decltype(&::name) name = nullptr;
    ZV_SSL_FUNCTIONS(ZV_SSL_MEMBER)
#undef ZV_SSL_MEMBER
};
const SslLibrary* sslLibrary();

#define ZV_CRYPTO_FUNCTIONS(X) \
    X(d2i_X509)                \
    X(X509_free)               \
    X(X509_STORE_new)          \
    X(X509_STORE_add_cert)     \
    X(X509_STORE_free)         \
    X(HMAC)                    \
    X(EVP_sha256)

struct CryptoLibrary {
#define ZV_CRYPTO_MEMBER(name) decltype(&::name) name = nullptr;
    ZV_CRYPTO_FUNCTIONS(ZV_CRYPTO_MEMBER)
#undef ZV_CRYPTO_MEMBER
};
const CryptoLibrary* cryptoLibrary();

} // namespace network
} // namespace netlib
