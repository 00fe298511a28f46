#pragma once
// The kit's city manifest ("city.txt" in the kit's root) as the end-to-end run reads it: the
// start, the destination zones and the customer spots with their route distances.
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct ManifestZone {
    float x = 0, y = 0, z = 0;
    float radius = 0;
    int node = -1;
};

struct ManifestSpot {
    int row = -1;
    int type = -1;
    float x = 0, y = 0, z = 0;
    int node = -1;
    int dest[3] = {-1, -1, -1};
    float route[3] = {0, 0, 0};
};

struct CityManifest {
    float startX = 0, startY = 0, startZ = 0;
    int startYaw = 0, startNode = -1;
    int guidePoints = 0;
    std::map<int, ManifestZone> zones;
    std::map<int, ManifestSpot> spots;          // the standard table, by row
    std::map<int, ManifestSpot> spotsAlternate; // the alternate table ("Another Day"), by row
};

// False with the line in *error when the file is missing or a line does not read.
bool ReadCityManifest(const std::string& path, CityManifest* out, std::string* error);

} // namespace e2e
