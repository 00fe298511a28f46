/*
 * Splits a URI into its parts with regular expressions and can join them again. parse runs doParse
 * on a fresh object and clears it on failure, so a refused text gives an invalid Uri with empty
 * parts. doParse works from the outside in: scheme, authority with path, then user, host and port,
 * from which it derives the joined forms. Query parameters are split off only when first asked for
 * and are then kept in the object.
 */
#include "framework/netlib/Uri.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace netlib {
namespace network {

namespace {

// An optional group that took no part in the match has two equal iterators, so it gives an empty
// string.
std::string submatch(const std::smatch& m, int idx)
{
    const auto& sub = m[idx];
    return std::string(sub.first, sub.second);
}

std::string toLower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7F can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

} // namespace

Uri::Uri() : _isValid(false), _isSecure(false), _hasAuthority(false), _port(0) {}

Uri::Uri(const Uri& o) = default;

Uri::Uri(Uri&& o) noexcept
    : _isValid(o._isValid),
      _isSecure(o._isSecure),
      _scheme(std::move(o._scheme)),
      _username(std::move(o._username)),
      _password(std::move(o._password)),
      _host(std::move(o._host)),
      _hostName(std::move(o._hostName)),
      _hasAuthority(o._hasAuthority),
      _port(o._port),
      _authority(std::move(o._authority)),
      _pathEtc(std::move(o._pathEtc)),
      _path(std::move(o._path)),
      _query(std::move(o._query)),
      _fragment(std::move(o._fragment)),
      _queryParams(std::move(o._queryParams))
{
    // Moved-from strings are left in an unspecified state and the flags and port were merely
    // copied, so clearing turns the source into an empty, invalid Uri.
    o.clear();
}

Uri::~Uri() = default;

Uri& Uri::operator=(const Uri& o) = default;

Uri& Uri::operator=(Uri&& o) noexcept
{
    // Without this test, a self-move would end in clear() and wipe the object.
    if (this != &o) {
        _isValid = o._isValid;
        _isSecure = o._isSecure;
        _scheme = std::move(o._scheme);
        _username = std::move(o._username);
        _password = std::move(o._password);
        _host = std::move(o._host);
        _hostName = std::move(o._hostName);
        _hasAuthority = o._hasAuthority;
        _port = o._port;
        _authority = std::move(o._authority);
        _pathEtc = std::move(o._pathEtc);
        _path = std::move(o._path);
        _query = std::move(o._query);
        _fragment = std::move(o._fragment);
        _queryParams = std::move(o._queryParams);
        o.clear();
    }
    return *this;
}

bool Uri::operator==(const Uri& o) const
{
    return _isValid == o._isValid && _isSecure == o._isSecure && _scheme == o._scheme && _username == o._username &&
           _password == o._password && _host == o._host && _hostName == o._hostName &&
           _hasAuthority == o._hasAuthority && _port == o._port && _authority == o._authority &&
           _pathEtc == o._pathEtc && _path == o._path && _query == o._query && _fragment == o._fragment &&
           _queryParams == o._queryParams;
}

Uri Uri::parse(const std::string& str)
{
    Uri uri;
    if (!uri.doParse(str)) {
        uri.clear();
    }
    return uri;
}

// A false return can leave parts already set, such as the scheme when the port is refused, so the
// caller must clear the object.
bool Uri::doParse(const std::string& str)
{
    static const std::regex uriRegex(
        "([a-zA-Z][a-zA-Z0-9+.-]*):" // scheme:
        "([^?#]*)"                   // authority and path
        "(?:\\?([^#]*))?"            // ?query
        "(?:#(.*))?");               // #fragment
    static const std::regex authorityAndPathRegex("//([^/]*)(/.*)?");
    // "user:pw@[::1]:8080" gives user, pw, [::1] and 8080. The bracketed form is a separate
    // alternative because the colons of an IPv6 address would otherwise be taken for the start of
    // the port.
    static const std::regex authorityRegex(
        "(?:([^@:]*)(?::([^@]*))?@)?" // username, password
        "(\\[[^\\]]*\\]|[^\\[:]*)"    // host (IP-literal (e.g. '['...']') or hostname)
        "(?::(\\d*))?");              // port

    // The length is limited before any matching, since common std::regex implementations recurse
    // deeper as the text grows and can exhaust the stack.
    if (str.empty() || str.length() > kMaxLength) {
        return false;
    }

    bool hasScheme = true;
    std::string copied(str);
    if (copied.find("://") == std::string::npos) {
        hasScheme = false;
        copied.insert(0, "abc://");
    }

    std::smatch match;
    if (!std::regex_match(copied.cbegin(), copied.cend(), match, uriRegex)) {
        return false;
    }

    if (hasScheme) {
        _scheme = toLower(submatch(match, 1));
        if (_scheme == "https" || _scheme == "wss") {
            _isSecure = true;
        }
    }

    // A named string, because the match results below hold iterators into it and must not outlive
    // it.
    const std::string authorityAndPath(match[2].first, match[2].second);
    std::smatch authorityAndPathMatch;
    if (!std::regex_match(authorityAndPath.cbegin(), authorityAndPath.cend(), authorityAndPathMatch,
                          authorityAndPathRegex)) {
        // No leading "//" (the "://" that made the text count as having a scheme lay further
        // on): no authority, and the whole text is the path.
        _hasAuthority = false;
        _path = authorityAndPath;
    } else {
        std::smatch authorityMatch;
        if (!std::regex_match(authorityAndPathMatch[1].first, authorityAndPathMatch[1].second, authorityMatch,
                              authorityRegex)) {
            return false;
        }
        // A port beyond 16 bits is refused rather than wrapped: 70000 kept in 16 bits would
        // be 4464, and a connection would reach a port nobody asked for.
        unsigned long port = 0;
        for (auto it = authorityMatch[4].first; it != authorityMatch[4].second; ++it) {
            port = port * 10u + static_cast<unsigned long>(*it - '0');
            // Checked after every digit, so port never exceeds 655359 and cannot overflow however
            // many digits follow.
            if (port > UINT16_MAX) {
                return false;
            }
        }
        // An absent port gives 0, and so does a written 0; the code below leaves both out of the
        // joined text.
        _port = static_cast<uint16_t>(port);
        _hasAuthority = true;
        _username = submatch(authorityMatch, 1);
        _password = submatch(authorityMatch, 2);
        _host = submatch(authorityMatch, 3);
        _path = submatch(authorityAndPathMatch, 2);
    }

    _query = submatch(match, 3);
    _fragment = submatch(match, 4);
    _isValid = true;

    // Built from the parsed parts, not copied from the input, so "host:" becomes "host" and
    // "host:080" becomes "host:80".
    _authority.clear();
    if (!_username.empty() || !_password.empty()) {
        _authority.append(_username);
        if (!_password.empty()) {
            _authority.push_back(':');
            _authority.append(_password);
        }
        _authority.push_back('@');
    }
    _authority.append(_host);
    if (_port != 0) {
        _authority.push_back(':');
        _authority.append(std::to_string(_port));
    }

    // Path, query and fragment in one text, such as "/a?b=1#c". The separator of an empty part is
    // left out: "/a?" becomes "/a".
    _pathEtc = _path;
    if (!_query.empty()) {
        _pathEtc += '?';
        _pathEtc += _query;
    }
    if (!_fragment.empty()) {
        _pathEtc += '#';
        _pathEtc += _fragment;
    }

    // _host keeps its brackets for joining, while _hostName is the bare address: "[::1]" has 5
    // characters, and the 3 from index 1 give "::1".
    if (!_host.empty() && _host[0] == '[') {
        // Only the enclosing brackets go; a host "[" alone leaves an empty name.
        _hostName = _host.size() >= 2 ? _host.substr(1, _host.size() - 2) : std::string();
    } else {
        _hostName = _host;
    }
    return true;
}

void Uri::clear()
{
    _isValid = false;
    _isSecure = false;
    _scheme.clear();
    _username.clear();
    _password.clear();
    _host.clear();
    _hostName.clear();
    _hasAuthority = false;
    _port = 0;
    _authority.clear();
    _pathEtc.clear();
    _path.clear();
    _query.clear();
    _fragment.clear();
    // The cached parameters must go with the query, since getQueryParams refills the list only
    // when it is empty.
    _queryParams.clear();
}

// Not const, because the first call fills the cache. The reference points into this object, and
// clear() empties the list behind it.
const std::vector<std::pair<std::string, std::string>>& Uri::getQueryParams()
{
    if (!_query.empty() && _queryParams.empty()) {
        // The closing lookahead leaves the "&" unread, so the next match can begin with it.
        // "a=1&b&c=" gives a with "1", then b and c with empty values. Percent escapes are not
        // decoded.
        static const std::regex queryParamRegex(
            "(^|&)"       // start of query or start of parameter "&"
            "([^=&]*)=?"  // parameter name and "=" if value is expected
            "([^=&]*)"    // parameter value
            "(?=(&|$))"); // followed by "&" or end of query
        auto begin = std::sregex_iterator(_query.cbegin(), _query.cend(), queryParamRegex);
        for (auto it = begin; it != std::sregex_iterator(); ++it) {
            const std::smatch& m = *it;
            // Skips parameters without a name, such as the gap in "a=1&&b=2".
            if (m[2].length() == 0) {
                continue;
            }
            _queryParams.emplace_back(submatch(m, 2), submatch(m, 3));
        }
    }
    return _queryParams;
}

std::string Uri::toString() const
{
    std::string str;
    if (_hasAuthority) {
        str.append(_scheme).append("://");
        if (!_password.empty()) {
            str.append(_username).append(":").append(_password).append("@");
        } else if (!_username.empty()) {
            str.append(_username).append("@");
        }
        str.append(_host);
        if (_port != 0) {
            str.append(":").append(std::to_string(_port));
        }
    } else {
        str.append(_scheme).append(":");
    }
    str.append(_path);
    if (!_query.empty()) {
        str.append("?").append(_query);
    }
    if (!_fragment.empty()) {
        str.append("#").append(_fragment);
    }
    return str;
}

} // namespace network
} // namespace netlib
