#pragma once
// The results screen's data in the sample kit ("tables/results.tbl"): the voice scripts of
// the opening and of each licence grade, and the texture windows of the two sets of panel
// bars. The kit's voices are tones, so any archive entry serves; these are picked apart
// from the ones the HUD names itself.
#include <cstdint>

namespace zvkit::catalogue {

inline constexpr const char* kResultsTablePath = "tables/results.tbl";

struct ResultsVoiceRow {
    int32_t voice, startFrame, length;
};
// Row 0 the opening, rows 1..9 the grades 0, 1, 2, 3, 4, 5, 6, 99, 999.
inline constexpr ResultsVoiceRow kResultsVoices[10] = {
    {195, 0, 180}, {196, 0, 180}, {197, 0, 180}, {198, 0, 180}, {199, 0, 180},
    {200, 0, 180}, {201, 0, 180}, {202, 0, 180}, {203, 0, 180}, {204, 0, 180},
};

// Bars of the panel: the first set one every 3 frames from frame 52 to 88 (13 bars), the
// ranked results' second set from frame 67 (8 bars). Each a horizontal strip of the bar
// texture at its place. The picture is one bar tall (a sprite's quad has its slot's size,
// whatever its texture window), so the bars of a set lie edge to edge: the first set from
// under the header to above the rank, behind the driver, the customers served and the
// total (whose widest, eight digits and the money sign, reaches x 75); the second below it,
// behind the rank and the grade (whose top grades' letters and flourish reach y 468).
inline constexpr int kResultsBars[2] = {13, 8};
inline constexpr float kResultsBarX[2] = {330.0f, 330.0f};
inline constexpr float kResultsBarTop[2] = {87.0f, 335.0f};
inline constexpr float kResultsBarStep = 18.0f;
// The picture's size: as wide as the panel, one bar tall.
inline constexpr uint32_t kResultsBarWidth = 544;
inline constexpr uint32_t kResultsBarHeight = 18;

} // namespace zvkit::catalogue
