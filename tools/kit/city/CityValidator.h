#pragma once
// Checks the Arcade city's files against the formats' and the world's own rules, from the
// emitted bytes alone: ground and its attribute under every path point, no wall across a
// lane, every path point inside an area quad, every guide node finding each drawn piece
// exactly once among its candidate areas, the pinned sizes and rooms, and the start.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"

namespace zvkit::city {

// files: the kit's files by path under its root. Each problem found is one line.
void ValidateCity(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);
// The Original city's files: rooms, paths on road and in its area quads, the route finder's
// special paths, the start, spots on the sidewalk and the zones they name on road, parked
// cars on ground, junction entries lanes that end there, crowd points in their sectors on
// the sidewalk.
void ValidateOriginalCity(const std::map<std::string, Bytes>& files, std::vector<std::string>* problems);

// The byte extent of the model at a console address of an image loaded at base (header,
// records, end word), or 0 when no whole model lies there.
uint64_t ModelExtentIn(const Bytes& image, uint32_t base, uint32_t address);

} // namespace zvkit::city
