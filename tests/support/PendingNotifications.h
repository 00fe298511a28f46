#pragma once
// The notification centre's pending requests as the tests read them.
#include <string>
#include <vector>

#include "platform/usernotifications/UserNotificationCenter.h"

namespace zvtest {

inline zvp::UNUserNotificationCenter& Centre() { return zvp::UNUserNotificationCenter::currentNotificationCenter(); }

// The identifiers of a list of requests, in its order.
inline std::vector<std::string> Ids(const std::vector<zvp::UNNotificationRequest>& list) {
    std::vector<std::string> ids;
    for (const auto& r : list) ids.push_back(r.identifier);
    return ids;
}

} // namespace zvtest
