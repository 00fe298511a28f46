#pragma once
// An error as the platform's APIs report it: a domain, a code and a readable description.
#include <string>

namespace zvp {

struct Error {
    std::string domain;
    long long code = 0;
    std::string description;
};

} // namespace zvp
