/*
 * Builds the results screen's table file from catalogue values and checks such a file from its raw
 * bytes. The builder writes one table of voice cues and two of bar sprites. The checker finds each
 * table by tag, confirms its record size and bounds before reading any record, and returns the
 * first problem as text. It does not compare the numbers with the catalogue, only whether they are
 * usable.
 */
#include "tools/kit/ResultsTableWriter.h"

#include <cmath>
#include <cstring>

#include "tools/kit/KitHudCatalogue.h"
#include "tools/kit/TableFileWriter.h"

namespace zvkit {

namespace cat = catalogue;

namespace {} // namespace

Bytes BuildResultsTableFile() {
    using Record = zvtools::TableFileWriter::Record;
    zvtools::TableFileWriter tables;
    // The size must equal what each Record adds, here three 4-byte fields, or the writer pads or
    // cuts the row.
    tables.Begin("ResultsVoices", 12);
    for (const cat::ResultsVoiceRow& v : cat::kResultsVoices)
        tables.Row(Record().I32(v.voice).I32(v.startFrame).I32(v.length));
    for (int s = 0; s < 2; ++s) {
        tables.Begin(s == 0 ? "ResultsBars0" : "ResultsBars1", 24);
        const int n = cat::kResultsBars[s];
        for (int i = 0; i < n; ++i) {
            // Cuts the image into n equal strips from the top down. With n = 4, bar 1 runs from v
            // 0.75 to 0.5, and the last bar ends at 0.
            const float top = 1.0f - float(i) / float(n), bottom = 1.0f - float(i + 1) / float(n);
            tables.Row(Record()
                           .F32(cat::kResultsBarX[s])
                           .F32(cat::kResultsBarTop[s] + cat::kResultsBarStep * float(i))
                           .F32(0.0f)
                           .F32(top)
                           .F32(1.0f)
                           .F32(bottom));
        }
    }
    return tables.Build();
}

std::string CheckResultsTableFile(const Bytes& b, int voiceCount) {
    if (b.size() < 16 || std::memcmp(b.data(), "ZVTB", 4) != 0 || Le32(b, 4) != 1) return "not a table file";
    // 64-bit, so the directory size below cannot overflow.
    const uint64_t count = Le32(b, 8);
    if (16 + count * 48 > b.size()) return "table directory runs past the end";
    const struct {
        const char* tag;
        uint32_t record;
    } wanted[] = {{"ResultsVoices", 12}, {"ResultsBars0", 24}, {"ResultsBars1", 24}};
    for (const auto& w : wanted) {
        bool found = false;
        for (uint64_t i = 0; i < count && !found; ++i) {
            const size_t e = size_t(16 + i * 48);
            if (strnlen(reinterpret_cast<const char*>(&b[e]), 32) != std::strlen(w.tag) ||
                std::memcmp(&b[e], w.tag, std::strlen(w.tag)) != 0)
                continue;
            found = true;
            const uint64_t rows = Le32(b, e + 32), size = Le32(b, e + 36), offset = Le32(b, e + 40);
            // Settled first because the loops below step by fixed sizes.
            if (size != w.record) return std::string(w.tag) + ": records of the wrong size";
            if (offset < 16 + count * 48 || offset + rows * size > b.size())
                return std::string(w.tag) + ": records outside the file";
            if (w.record == 12) {
                if (rows != 10) return "ResultsVoices: not 10 rows";
                for (uint64_t r = 0; r < rows; ++r) {
                    // Read as signed, so 0xFFFFFFFF becomes -1 and is refused.
                    const int32_t voice = int32_t(Le32(b, size_t(offset + r * 12)));
                    if (voice < 0 || voice >= voiceCount) return "ResultsVoices: a voice outside the archive";
                }
            } else {
                // A 24-byte record is six floats, so the whole table is walked as one run of rows
                // * 6 values. A table without rows passes.
                for (uint64_t r = 0; r < rows * 6; ++r) {
                    const uint32_t bits = Le32(b, size_t(offset + r * 4));
                    float f;
                    std::memcpy(&f, &bits, 4);
                    if (!std::isfinite(f)) return std::string(w.tag) + ": a number that is not finite";
                }
            }
        }
        if (!found) return std::string(w.tag) + " missing";
    }
    return {};
}

} // namespace zvkit
