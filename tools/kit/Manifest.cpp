/*
 * Collects a kit's files in memory, writes them to a folder with a manifest of sizes and CRCs, and
 * later checks such a folder against that manifest. Writing goes from KitFiles::Add through
 * WriteTo, which saves the manifest last; checking goes through ValidateKit, which parses the
 * manifest first and treats it as the list of what may be there. The files it loads then pass
 * through the format checkers and the validators of the kit's other parts as one map keyed by
 * relative path. A checker returns an empty string for a pass, while ValidateKit gathers problems
 * in a list and succeeds when that list stays empty.
 */
#include "tools/kit/Manifest.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "tools/kit/EffectTableWriter.h"
#include "tools/kit/KitTraffic.h"
#include "tools/kit/KitArena.h"
#include "tools/kit/KitArenaDraw.h"
#include "tools/kit/KitDriverSelect.h"
#include "tools/kit/KitFrontEndArt.h"
#include "tools/kit/KitGradeArt.h"
#include "tools/kit/KitHudArt.h"
#include "tools/kit/KitMenuArt.h"
#include "tools/kit/city/CityValidator.h"
#include "tools/kit/KitCatalogue.h"
#include "tools/kit/KitCityLife.h"
#include "tools/kit/KitPeople.h"
#include "tools/kit/KitHudCatalogue.h"
#include "tools/kit/PrinterFontWriter.h"
#include "tools/kit/ResultsTableWriter.h"

namespace zvkit {

namespace fs = std::filesystem;

// zlib takes the length as a uInt, which can be narrower than size_t, so the input is fed in
// pieces of at most 1 GiB with the running value carried over. A 2.5 GiB buffer takes three
// passes. Empty input skips the loop and gives 0.
uint32_t Crc32(const Bytes& bytes) {
    uLong crc = crc32(0, nullptr, 0);
    size_t at = 0;
    while (at < bytes.size()) {
        const uInt n = uInt(std::min<size_t>(bytes.size() - at, 1u << 30));
        crc = crc32(crc, bytes.data() + at, n);
        at += n;
    }
    return uint32_t(crc);
}

// Iterating the map gives the lines in path order, so equal manifests produce identical text. The
// buffer holds just the numbers: a space, up to 20 digits, a space, 8 hex digits and a newline
// come to 31 characters plus the terminator. The path is joined outside it and may be longer than
// 64.
std::string FormatManifest(const Manifest& manifest) {
    std::string out;
    char line[64];
    for (const auto& [path, e] : manifest) {
        std::snprintf(line, sizeof line, " %llu %08x\n", static_cast<unsigned long long>(e.size), e.crc);
        out += path + line;
    }
    return out;
}

// Fields are split at whitespace, which is why KitFiles::Add refuses spaces in paths. A blank line
// counts as malformed. On failure *out keeps the entries read before the bad line, so callers
// should use it only after a true result.
bool ParseManifest(const std::string& text, Manifest* out, std::string* error) {
    out->clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream fields(line);
        std::string path, crcText;
        unsigned long long size = 0;
        // The checksum must have the exact shape FormatManifest writes: eight digits, zero-padded,
        // in lower case. "0000ffff" is read as 65535, while "ffff" and "0000FFFF" are refused.
        if (!(fields >> path >> size >> crcText) || crcText.size() != 8 ||
            crcText.find_first_not_of("0123456789abcdef") != std::string::npos) {
            *error = "manifest line " + std::to_string(number) + " is not '<path> <size> <crc32>'";
            return false;
        }
        (*out)[path] = {size, uint32_t(std::strtoul(crcText.c_str(), nullptr, 16))};
    }
    return true;
}

bool KitFiles::Add(const std::string& path, Bytes bytes, std::string* error) {
    // An empty path, a leading slash, a backslash or ".." anywhere is refused, so WriteTo can join
    // the path to its root with a slash; even "a..b" fails. The rule against spaces keeps the path
    // a single field in the manifest.
    const bool plain = !path.empty() && path[0] != '/' && path.find("..") == std::string::npos &&
                       path.find('\\') == std::string::npos && path.find(' ') == std::string::npos;
    // The framework's own bundle keeps the names the framework reads; the game's data is
    // stored lower case.
    static const std::string kFrameworkBundle = "Frameworks/WyxExtensionFw_NoAds.framework/";
    // So does the main bundle's information file.
    const bool keepsCase = path.compare(0, kFrameworkBundle.size(), kFrameworkBundle) == 0 || path == "Info.plist";
    bool lower = true;
    // For a path that keeps its case the index starts at the end, so the loop tests nothing. Only
    // the letters A to Z count as upper case here; other bytes pass.
    for (size_t i = keepsCase ? path.size() : 0; i < path.size(); ++i)
        lower = lower && !(path[i] >= 'A' && path[i] <= 'Z');
    if (!plain || !lower) {
        *error = "'" + path + "' is not a plain lower-case relative path";
        return false;
    }
    // emplace leaves an existing entry untouched, so a second Add of the same path fails and the
    // first bytes stay.
    if (!files_.emplace(path, std::move(bytes)).second) {
        *error = "'" + path + "' is written twice";
        return false;
    }
    return true;
}

Manifest KitFiles::MakeManifest() const {
    Manifest m;
    for (const auto& [path, bytes] : files_) m[path] = {bytes.size(), Crc32(bytes)};
    return m;
}

// Stops at the first file that cannot be written and leaves the earlier ones on disk. Because the
// manifest is written after the loop, a run that fails midway has not written a new one. The
// manifest does not list itself, which is why ValidateKit skips its name.
bool KitFiles::WriteTo(const std::string& root, std::string* error) const {
    for (const auto& [path, bytes] : files_) {
        if (!WriteFileBytes(root + "/" + path, bytes)) {
            *error = "cannot write " + root + "/" + path;
            return false;
        }
    }
    if (!WriteFileText(root + "/" + catalogue::kManifestName, FormatManifest(MakeManifest()))) {
        *error = "cannot write the manifest under " + root;
        return false;
    }
    return true;
}

namespace {

// The length test comes first because s.size() - n would wrap around for a string shorter than the
// suffix.
bool EndsWith(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

std::string CheckAdx(const Bytes& b) {
    ByteReader r(b);
    if (b.size() < 0x20 || r.U16Be(0) != 0x8000) return "no ADX header";
    // The stored 16-bit offset counts from byte 4, hence the addition. The lower bound of 0x1A
    // leaves room for 20 header bytes and the 6-byte signature, which must end exactly where the
    // audio begins.
    const uint32_t dataOffset = uint32_t(r.U16Be(2)) + 4;
    if (dataOffset < 0x1A || dataOffset > b.size()) return "ADX data offset outside the file";
    if (std::memcmp(b.data() + dataOffset - 6, "(c)CRI", 6) != 0) return "no (c)CRI signature before the data";
    if (b[4] != 3 || b[5] != 18 || b[6] != 4) return "ADX encoding is not 4-bit ADPCM in 18-byte frames";
    const int channels = b[7];
    if (channels < 1 || channels > 2) return "ADX channel count outside 1-2";
    if (r.U32Be(8) == 0) return "ADX sampling rate 0";
    const uint64_t samples = r.U32Be(12);
    // A frame is 18 bytes: a 2-byte scale and 16 bytes of 4-bit samples, so 32 samples for one
    // channel. The division rounds up: 33 samples need (33 + 31) / 32 = 2 frames per channel, and
    // in stereo 2 * 18 * 2 = 72 bytes.
    const uint64_t frames = (samples + 31) / 32;
    const uint64_t dataBytes = frames * 18 * uint64_t(channels);
    if (dataOffset + dataBytes > b.size()) return "ADX frames shorter than the sample count";
    // The top bit of a frame's first word marks the end of the stream. It must be clear in the
    // frames that the sample count covers and set in the word right after them, otherwise the
    // sound would stop early or run on.
    for (uint64_t f = 0; f < frames * uint64_t(channels); ++f)
        if (r.U16Be(size_t(dataOffset + f * 18)) & 0x8000) return "ADX end mark inside the audio";
    if (dataOffset + dataBytes + 2 > b.size() || !(r.U16Be(size_t(dataOffset + dataBytes)) & 0x8000))
        return "ADX stream has no end frame";
    // The loop fields are looked at only for header version 3 with a nonzero loop flag. An end
    // equal to the sample count passes; an empty or reversed loop does not.
    if (b[0x12] == 3 && r.U32Be(0x18) != 0) {
        const uint32_t start = r.U32Be(0x1C), end = r.U32Be(0x24);
        if (start >= end || end > samples) return "ADX loop outside the samples";
    }
    return {};
}

// The table holds a start and a length for each entry after an 8-byte head. Entries must lie in
// rising order, since each start is compared with the end of the one before, beginning with the
// end of the table. With two entries the table ends at 8 + 2 * 8 = 24, so the first may start at
// 2048 at the earliest. The sums are 64-bit, so large 32-bit fields cannot wrap.
std::string CheckAfs(const Bytes& b) {
    ByteReader r(b);
    if (b.size() < 8 || std::memcmp(b.data(), "AFS\0", 4) != 0) return "no AFS signature";
    const uint64_t count = r.U32(4);
    if (8 + count * 8 > b.size()) return "AFS table longer than the file";
    uint64_t previousEnd = 8 + count * 8;
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t start = r.U32(size_t(8 + 8 * i)), length = r.U32(size_t(12 + 8 * i));
        if (start % 2048 != 0) return "AFS entry " + std::to_string(i) + " not on a 2048-byte boundary";
        if (start < previousEnd) return "AFS entry " + std::to_string(i) + " overlaps the one before";
        if (start + length > b.size()) return "AFS entry " + std::to_string(i) + " runs past the end";
        previousEnd = start + length;
    }
    return {};
}

std::string CheckPng(const Bytes& b) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (b.size() < 8 || std::memcmp(b.data(), kSignature, 8) != 0) return "no PNG signature";
    ByteReader r(b);
    size_t at = 8;
    bool first = true, ended = false;
    // A chunk needs at least 12 bytes: length, type and CRC. The loop condition guarantees them,
    // so the subtraction in the length test cannot go below zero, and no sum with an oversized
    // length is made.
    while (at + 12 <= b.size()) {
        const uint32_t length = r.U32Be(at);
        if (length > b.size() - at - 12) return "PNG chunk runs past the end";
        const std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
        if (first && type != "IHDR") return "PNG does not start with IHDR";
        first = false;
        // The CRC covers the four type bytes as well as the data but not the length field, hence
        // length + 4 starting at the type.
        const uint32_t crc = uint32_t(crc32(0, &b[at + 4], uInt(length + 4)));
        if (crc != r.U32Be(at + 8 + length)) return "PNG chunk " + type + " has a bad CRC";
        at += 12 + length;
        if (type == "IEND") {
            ended = true;
            break;
        }
    }
    // Walking stops at IEND, so bytes after it leave at short of the file size and are refused,
    // just like a file that runs out before IEND.
    if (!ended || at != b.size()) return "PNG does not end with IEND";
    return {};
}

std::string CheckDds(const Bytes& b) {
    ByteReader r(b);
    if (b.size() < 128 || std::memcmp(b.data(), "DDS ", 4) != 0 || r.U32(4) != 124) return "no DDS header";
    // The pixels follow 128 bytes of magic and header. Height times width times bytes per pixel
    // gives the top level: 64 by 64 at 32 bits needs 128 + 64 * 64 * 4 = 16512 bytes. Smaller mip
    // levels are not counted, and extra bytes pass.
    const uint64_t need = 128 + uint64_t(r.U32(12)) * r.U32(16) * (r.U32(88) / 8);
    if (r.U32(80) & 0x4) return {}; // block-compressed: sizes by blocks, not checked here
    if (need > b.size()) return "DDS pixels shorter than the header says";
    return {};
}

std::string CheckPvr(const Bytes& b) {
    ByteReader r(b);
    if (b.size() < 52 || r.U32(0) != 52 || std::memcmp(b.data() + 44, "PVR!", 4) != 0) return "no PVR v2 header";
    const uint64_t surface = r.U32(20);
    // A surface count of 0 is taken as one, so the size test still covers a surface. For the pixel
    // type tested below, the surface must also hold four bytes per pixel: at least 16384 for 64 by
    // 64.
    const uint64_t surfaces = r.U32(48) == 0 ? 1 : r.U32(48);
    if (52 + surface * surfaces > b.size()) return "PVR surfaces longer than the file";
    if ((r.U32(16) & 0xFF) == 0x12 && surface < uint64_t(r.U32(4)) * r.U32(8) * 4) return "PVR surface too small";
    return {};
}

// Well-formedness of the kit's own XML: declaration, balanced tags, quoted attributes.
// An MP4 file opens with its file-type box and holds a movie box among its top boxes.
std::string CheckMp4(const Bytes& b) {
    bool typed = false, movie = false;
    for (size_t at = 0; at + 8 <= b.size();) {
        // A box's big-endian size includes its own 8-byte header, so adding it leads to the next
        // top-level box. Anything below 8 is refused, which also keeps the loop moving forward;
        // the standard's special sizes 0 and 1 are therefore not accepted. Nested boxes are not
        // entered.
        const uint64_t size = uint64_t(b[at]) << 24 | uint64_t(b[at + 1]) << 16 | uint64_t(b[at + 2]) << 8 | b[at + 3];
        const std::string type(b.begin() + long(at) + 4, b.begin() + long(at) + 8);
        if (at == 0) typed = type == "ftyp";
        movie = movie || type == "moov";
        if (size < 8 || size > b.size() - at) return "MP4 box '" + type + "' does not fit the file";
        at += size;
    }
    if (!typed) return "MP4 file without a file-type box first";
    return movie ? std::string() : "MP4 file without a movie box";
}

// Scans from '<' to the next '>' and keeps the names of open elements on a stack, so a closing tag
// must match the innermost one exactly. Declarations and comments are skipped by their first
// character. A self-closing tag is not pushed but still counts as the root when nothing is open.
// Text between tags is ignored.
std::string CheckXml(const Bytes& b) {
    const std::string s(b.begin(), b.end());
    std::vector<std::string> open;
    size_t at = 0;
    bool root = false;
    while ((at = s.find('<', at)) != std::string::npos) {
        const size_t end = s.find('>', at);
        if (end == std::string::npos) return "XML tag without '>'";
        const std::string tag = s.substr(at + 1, end - at - 1);
        at = end + 1;
        if (tag.empty()) return "empty XML tag";
        if (tag[0] == '?' || tag[0] == '!') continue;
        if (tag[0] == '/') {
            if (open.empty() || open.back() != tag.substr(1))
                return "XML closing tag </" + tag.substr(1) + "> out of place";
            open.pop_back();
            continue;
        }
        const bool selfClosing = tag.back() == '/';
        const std::string name = tag.substr(0, tag.find_first_of(" /"));
        if (open.empty()) {
            if (root) return "XML has two root elements";
            root = true;
        }
        if (std::count(tag.begin(), tag.end(), '"') % 2 != 0)
            return "XML attribute quotes unbalanced in <" + name + ">";
        if (!selfClosing) open.push_back(name);
    }
    if (!open.empty()) return "XML element <" + open.back() + "> is never closed";
    if (!root) return "XML has no element";
    return {};
}

// Checks links in both directions: samples named by the rows must exist in the kit, and the effect
// numbers in the catalogue's lists must have a row. Only the presence of a sample is tested here;
// its contents are checked under its own path.
std::string CheckEffectTable(const Bytes& b, const std::map<std::string, Bytes>& all) {
    std::vector<EffectRow> rows;
    std::string error;
    if (!ParseEffectTable(std::string(b.begin(), b.end()), &rows, &error)) return error;
    for (const EffectRow& r : rows) {
        const std::string sample = std::string(catalogue::kDataFolder) + catalogue::kEffectSampleFolder + r.sample;
        if (!all.count(sample)) return "effect table names a missing sample " + sample;
    }
    // The effects the world asks for by number.
    for (uint32_t id : catalogue::kTurntableEffects) {
        if (std::none_of(rows.begin(), rows.end(), [id](const EffectRow& r) { return r.id == id; }))
            return "effect table lacks the turntable's effect " + std::to_string(id);
    }
    for (uint32_t id : catalogue::kMenuEffectIds) {
        if (std::none_of(rows.begin(), rows.end(), [id](const EffectRow& r) { return r.id == id; }))
            return "effect table lacks the menus' effect " + std::to_string(id);
    }
    for (uint32_t id : catalogue::kHornEffectIds) {
        if (std::none_of(rows.begin(), rows.end(), [id](const EffectRow& r) { return r.id == id; }))
            return "effect table lacks the horn " + std::to_string(id);
    }
    // The vehicle loops are read by path: their samples must be there too.
    for (const catalogue::LoopSample& l : catalogue::kLoopSamples) {
        const std::string sample = std::string(catalogue::kDataFolder) + catalogue::kEffectSampleFolder + l.sample;
        if (!all.count(sample)) return "the vehicle loop sample " + sample + " is missing";
    }
    return {};
}

} // namespace

// Picks the checker by the end of the path, and the first match wins. A file that matches none
// passes with no format check. The whole file map is handed on to the checkers that look up other
// files.
std::string CheckFileFormat(const std::string& path, const Bytes& bytes, const std::map<std::string, Bytes>& all) {
    if (EndsWith(path, ".adx")) return CheckAdx(bytes);
    if (EndsWith(path, ".afs")) return CheckAfs(bytes);
    if (EndsWith(path, ".png")) return CheckPng(bytes);
    if (EndsWith(path, ".dds")) return CheckDds(bytes);
    if (EndsWith(path, ".pvr")) return CheckPvr(bytes);
    if (EndsWith(path, ".xml") || EndsWith(path, ".plist")) return CheckXml(bytes);
    if (EndsWith(path, ".mp4")) return CheckMp4(bytes);
    if (EndsWith(path, "sedata_adx.dat")) return CheckEffectTable(bytes, all);
    if (EndsWith(path, catalogue::kPrinterTablePath)) return CheckPrinterTableFile(bytes);
    if (EndsWith(path, kCityLifeTablePath)) return CheckCityLifeTableFile(bytes, all);
    if (EndsWith(path, kPeopleTablePath)) return CheckPeopleTableFile(bytes, all);
    if (EndsWith(path, catalogue::kResultsTablePath)) return CheckResultsTableFile(bytes, catalogue::kVoiceCount);
    return {};
}

// Without a readable manifest there is nothing to compare with, so those two failures return at
// once. Later problems are collected, so one run can report many.
bool ValidateKit(const std::string& root, std::vector<std::string>* problems) {
    problems->clear();
    Bytes manifestBytes;
    if (!ReadFileBytes(root + "/" + catalogue::kManifestName, &manifestBytes)) {
        problems->push_back("no manifest in " + root);
        return false;
    }
    Manifest manifest;
    std::string error;
    if (!ParseManifest(std::string(manifestBytes.begin(), manifestBytes.end()), &manifest, &error)) {
        problems->push_back(error);
        return false;
    }
    std::map<std::string, Bytes> files;
    std::error_code ec;
    // A walk that hits an error ends quietly; listed files it had not reached then show up as
    // missing below.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        // The generic form uses forward slashes on every platform, matching the manifest's keys.
        const std::string rel = fs::relative(it->path(), root).generic_string();
        if (rel == catalogue::kManifestName) continue;
        // An unlisted file is kept out of the map, so later checks act as if it were absent. A
        // sample on disk but not in the manifest is reported here and again by the effect table
        // that names it.
        if (!manifest.count(rel)) {
            problems->push_back(rel + ": not in the manifest");
            continue;
        }
        Bytes bytes;
        if (!ReadFileBytes(it->path().string(), &bytes)) {
            problems->push_back(rel + ": cannot be read");
            continue;
        }
        files[rel] = std::move(bytes);
    }
    for (const auto& [path, entry] : manifest) {
        auto found = files.find(path);
        if (found == files.end()) {
            problems->push_back(path + ": missing");
            continue;
        }
        // The checksum is computed only when the sizes agree, giving at most one of these two
        // messages per file. The file still goes through its format check afterwards.
        if (found->second.size() != entry.size)
            problems->push_back(path + ": size differs from the manifest");
        else if (Crc32(found->second) != entry.crc)
            problems->push_back(path + ": checksum differs from the manifest");
    }
    for (const auto& [path, bytes] : files) {
        const std::string problem = CheckFileFormat(path, bytes, files);
        if (!problem.empty()) problems->push_back(path + ": " + problem);
    }
    // These validators receive the whole map and the same problem list. Their outcome counts only
    // through that list, as nothing else is looked at for the result.
    city::ValidateCity(files, problems);
    city::ValidateOriginalCity(files, problems);
    ValidateTrafficModels(files, problems);
    ValidateArenaFiles(files, problems);
    ValidateArenaDrawing(files, problems);
    ValidateDriverSelectTables(files, problems);
    ValidateFrontEndArt(files, problems);
    ValidateMenuArt(files, problems);
    ValidateDeviceFonts(files, problems);
    ValidateGradeArt(files, problems);
    ValidateHudArt(files, problems);
    return problems->empty();
}

} // namespace zvkit
