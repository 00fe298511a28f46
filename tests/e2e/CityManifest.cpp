/*
 * Reads the manifest line by line: a line's first word picks the record, and the label words
 * between its values go into a scratch string. The result is built in a local and reaches the
 * caller only after the last check, so a failed read leaves *out as it was.
 */
#include "tests/e2e/CityManifest.h"

#include <fstream>
#include <sstream>

namespace e2e {

bool ReadCityManifest(const std::string& path, CityManifest* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    CityManifest m;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::istringstream w(line);
        std::string kind, word;
        if (!(w >> kind) || kind[0] == '#') continue;
        // Stays true for a kind not named below, so such a line is passed over without an error.
        bool ok = true;
        if (kind == "start") {
            ok = bool(w >> m.startX >> m.startY >> m.startZ >> word >> m.startYaw >> word >> m.startNode);
        } else if (kind == "guide") {
            ok = bool(w >> word >> m.guidePoints);
        } else if (kind == "zone") {
            int id = -1;
            ManifestZone z;
            ok = bool(w >> id >> word >> z.x >> z.y >> z.z >> word >> z.radius >> word >> z.node);
            if (ok) m.zones[id] = z;
        } else if (kind == "spot" || kind == "spot-alternate") {
            ManifestSpot s;
            ok = bool(w >> s.row >> word >> s.type >> word >> s.x >> s.y >> s.z >> word >> s.node);
            for (int k = 0; ok && k < 3; ++k) {
                std::string d, r;
                // Three groups such as "dest 4 route 1250.5" must follow; here the labels
                // themselves are compared too.
                ok = bool(w >> d >> s.dest[k] >> r >> s.route[k]) && d == "dest" && r == "route";
            }
            if (ok) (kind == "spot" ? m.spots : m.spotsAlternate)[s.row] = s;
        }
        if (!ok) {
            *error = path + ":" + std::to_string(number) + ": does not read: " + line;
            return false;
        }
    }
    // startNode is still -1 when no start line was read; an empty alternate table is accepted.
    if (m.startNode < 0 || m.guidePoints <= 0 || m.zones.empty() || m.spots.empty()) {
        *error = path + ": no start, guide path, zones or spots";
        return false;
    }
    *out = std::move(m);
    return true;
}

} // namespace e2e
