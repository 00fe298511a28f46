#pragma once
// Splits a URI text into its parts and rebuilds the texts a connection needs: the host name
// without IPv6 brackets, the authority, and the path with query and fragment.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace netlib {
namespace network {

class Uri {
public:
    // Longer texts are refused: the regular-expression matcher recurses per character and
    // would run out of stack long before such a text could be a usable address.
    static constexpr size_t kMaxLength = 4096;

    // valid() is false when the text could not be parsed.
    static Uri parse(const std::string& str);

    Uri();
    Uri(const Uri& o);
    Uri(Uri&& o) noexcept;
    ~Uri();

    Uri& operator=(const Uri& o);
    Uri& operator=(Uri&& o) noexcept;
    bool operator==(const Uri& o) const;

    bool isValid() const { return _isValid; }
    bool isSecure() const { return _isSecure; }
    const std::string& getScheme() const { return _scheme; }
    const std::string& getUserName() const { return _username; }
    const std::string& getPassword() const { return _password; }
    // As written: an IPv6 literal keeps its brackets.
    const std::string& getHost() const { return _host; }
    // Without the brackets of an IPv6 literal.
    const std::string& getHostName() const { return _hostName; }
    bool hasAuthority() const { return _hasAuthority; }
    // 0 when the text gave none; no default is filled in.
    uint16_t getPort() const { return _port; }
    const std::string& getAuthority() const { return _authority; }
    const std::string& getPathEtc() const { return _pathEtc; }
    const std::string& getPath() const { return _path; }
    const std::string& getQuery() const { return _query; }
    const std::string& getFragment() const { return _fragment; }

    // Filled from the query on first call; pairs with an empty key are left out.
    const std::vector<std::pair<std::string, std::string>>& getQueryParams();

    std::string toString() const;
    void clear();

private:
    bool doParse(const std::string& str);

    bool _isValid;
    bool _isSecure;
    std::string _scheme;
    std::string _username;
    std::string _password;
    std::string _host;
    std::string _hostName;
    bool _hasAuthority;
    uint16_t _port;
    std::string _authority;
    std::string _pathEtc;
    std::string _path;
    std::string _query;
    std::string _fragment;
    std::vector<std::pair<std::string, std::string>> _queryParams;
};

} // namespace network
} // namespace netlib
