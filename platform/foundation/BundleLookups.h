#pragma once
// Resources asked of a bundle by name that it does not hold. The bundle's owner reports each
// such lookup here; the host that installs a listener counts and logs them with the other
// things its data lacks (a missing resource otherwise shows only as an empty corner).
#include <functional>
#include <string>

namespace zvp {

class BundleLookups {
public:
    // bundle: the bundle's folder name; name: the resource asked for ("base.type").
    using MissListener = std::function<void(const std::string& bundle, const std::string& name)>;

    static void NoteMiss(const std::string& bundle, const std::string& name);
    // Replaces the listener (an empty one stops listening).
    static void SetMissListener(MissListener listener);
};

} // namespace zvp
