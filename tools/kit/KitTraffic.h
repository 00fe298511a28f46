#pragma once
// The traffic's models in the kit: small box models of every traffic kind (cars, bus,
// truck, trailers, special vehicles, cable cars, trains and wagons) appended to the common
// model image, and the table file that gives each kind its models ("tables/traffic.tbl",
// format in README.md) with the paints of the random body colours.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/Manifest.h"
#include "tools/kit/city/CommonImages.h"

namespace zvkit {

inline constexpr const char* kTrafficTablePath = "tables/traffic.tbl";
inline constexpr int kTrafficKindCount = 22;
inline constexpr uint32_t kTrafficModelBytes = 188;
inline constexpr uint32_t kTrafficPaintBytes = 12;

// The body colour (0xRRGGBB) the kit gives a kind; kinds with random colours have white
// bodies that their paint tints.
uint32_t TrafficBodyColour(int kind);

// The step that appends the models to the common model image (after the common model
// list's models, unlisted) and writes the table file naming them into *table.
city::CommonAppend TrafficAppend(Bytes* table);

// The validator's check of the table file against the common model image: every address
// a whole model inside the image, every colour index a paint of the table.
void ValidateTrafficModels(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

} // namespace zvkit
