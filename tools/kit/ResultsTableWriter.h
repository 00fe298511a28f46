#pragma once
// "tables/results.tbl": "ResultsVoices", 10 rows of {i32 voice, i32 start frame, i32 length}
// (the opening, then the grades 0, 1, 2, 3, 4, 5, 6, 99, 999); "ResultsBars0" and
// "ResultsBars1", rows of {f32 x, y, u0, v0, u1, v1} (a bar's place and texture window, v
// from the bottom of the image as sprites read it).
#include <string>

#include "tools/kit/ByteWriter.h"

namespace zvkit {

Bytes BuildResultsTableFile();
// Empty when the bytes are a results table the game can use.
std::string CheckResultsTableFile(const Bytes& bytes, int voiceCount);

} // namespace zvkit
