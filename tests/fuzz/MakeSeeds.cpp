// Writes the seed corpora of the fuzz harnesses (and the reproducers of faults the fuzzers
// found) with the project's own fixture writers: `fuzz_make_seeds <tests/fuzz/corpus>
// [<kit data folder>]`. The game's own files come from the sample data kit the build writes
// with the kit's writer library (build/kit/data): each table file is written again with the
// kit's table writer, keeping the tables of the reader the seed is for. The files are
// committed; this program is how they were made. The audio seeds come from ffmpeg and oggenc
// (README.md).
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/emulation/texture/TextureDesc.h"
#include "tests/game/emulation/graphics/ModelImageWriter.h"
#include "tests/game/engine/textureloader/TextureFixtures.h"
#include "tests/support/SaveRecordWriter.h"
#include "tools/afs/AfsWriter.h"
#include "tools/collision/CollisionImageWriter.h"
#include "tools/kit/MotionWriter.h"
#include "tools/kit/TableFileWriter.h"
#include "tools/pak/PakWriter.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// The corpus folder from the command line. main sets it before the first seed is written, and each
// harness's seeds go into a subfolder named after the harness.
fs::path g_root;

// Creates the target's folder if needed and writes the bytes unchanged. Truncation makes a second
// run replace a seed rather than leave the tail of a longer old one.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
// Takes the characters without a terminating zero. A literal passed here becomes a std::string
// that stops at its first NUL, so a seed with zero bytes has to be given as Bytes or as a string
// with an explicit length.
void Put(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, Bytes(text.begin(), text.end()));
}

// Puts a selector byte in front of a payload. Calls nest from the outside in: Prefixed(1,
// Prefixed(9, x)) gives 1, 9, then x.
Bytes Prefixed(uint8_t first, const Bytes& rest) {
    Bytes out = {first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

// A file that cannot be opened gives an empty result, not an error, because the iterators of a
// failed stream are already at their end.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The caller must know that four bytes exist at this offset, since nothing is checked here. Each
// byte is widened before its shift, so a top byte of 0x80 or more does not run into the sign bit
// of an int.
uint32_t Le32At(const Bytes& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Appends the low byte first whatever the host's byte order: 0x0CB40000 becomes 00 00 B4 0C.
void PutLe32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Gives exactly n bytes. A shorter input is not left short but filled up with zeros, which is what
// resize does when it grows a vector.
Bytes Cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

// Each spec object is changed step by step between seeds, so a seed inherits the fields set for
// the one before it. Where that is unwanted the spec is assigned a fresh default first; keep those
// resets when moving or adding seeds.
void TextureLoaders() {
    using namespace zvtest;
    PngSpec png;
    png.width = png.height = 4;
    Put("texture_loaders", "seed-png-rgba", WritePngWithLibpng(png, MakePngRows(png)));
    // Colour type 3 is indexed colour. With 4-bit indices 16 values are possible but the palette
    // has only 5 entries, 2 of them with transparency, and a row of 4 pixels packs into 2 bytes.
    png.colourType = 3;
    png.bitDepth = 4;
    png.paletteEntries = 5;
    png.transparentEntries = 2;
    png.interlaced = true;
    Put("texture_loaders", "seed-png-palette-interlaced", WritePngWithLibpng(png, MakePngRows(png)));
    BmpSpec bmp;
    Put("texture_loaders", "seed-bmp-24", MakeBmp(bmp, Counting(12)));
    bmp.bits = 8;
    bmp.coloursUsed = 3;
    Put("texture_loaders", "seed-bmp-8", MakeBmp(bmp, Counting(4), Counting(12)));
    Put("texture_loaders", "seed-tga-mapped",
        MakeTga({1, 1, 4, 24, 2, 2, 8, 0x30, 0}, Counting(12), Bytes{0, 1, 2, 3}));
    // Unlike the mapped image above, which has 4 map entries of 3 bytes and one index byte per
    // pixel, this one has an empty map and stores its pixels directly: 2 x 2 x 4 bytes = 16.
    Put("texture_loaders", "seed-tga-32", MakeTga({2, 0, 0, 0, 2, 2, 32, 0x20, 0}, {}, Counting(16)));
    DdsSpec dds;
    dds.fourCC = FourCC("DXT1");
    // DXT1 stores 4 x 4 texels in 8 bytes and has no smaller unit, so each of the three levels is
    // given one whole block: 24 bytes in all.
    dds.mipCount = 3;
    Put("texture_loaders", "seed-dds-dxt1", MakeDds(dds, Counting(8 + 8 + 8)));
    // Drops the DXT1 code and the mip count, which would otherwise carry over into the
    // uncompressed image. That one needs 2 x 2 x 3 = 12 bytes of pixels.
    dds = DdsSpec();
    dds.pfFlags = 0x40;
    dds.bits = 24;
    dds.width = dds.height = 2;
    Put("texture_loaders", "seed-dds-rgb", MakeDds(dds, Counting(12)));
    PvrSpec pvr;
    pvr.width = pvr.height = 2;
    Put("texture_loaders", "seed-pvr2", MakePvr(pvr, Counting(16)));
    Pvr3Spec pvr3;
    Put("texture_loaders", "seed-pvr3", MakePvr3(pvr3, Counting(32)));
    KtxSpec ktx;
    ktx.mipCount = 2;
    Put("texture_loaders", "seed-ktx-etc1", MakeKtx(ktx, {Counting(8), Counting(8)}));

    // Headers of a few dozen bytes that asked for 16384 x 16384 (and six faces of it).
    Bytes bmpHuge = Cut(MakeBmp(BmpSpec(), Counting(12)), 54);
    // In a BMP the width is at byte 18 and the height at byte 22, after the 14-byte file header
    // and the 4-byte size field. The cut at 54 keeps the 14 + 40 header bytes and no pixel, while
    // 16384 x 16384 at 3 bytes a pixel claims 805,306,368 bytes.
    SetLe32(bmpHuge, 18, 16384);
    SetLe32(bmpHuge, 22, 16384);
    Put("texture_loaders", "repro-bmp-54-bytes-16384", bmpHuge);
    dds = DdsSpec();
    dds.pfFlags = 0x40;
    dds.bits = 32;
    // At 4 bytes a pixel one such face is 1 GiB, so the six faces of a cube claim 6 GiB with no
    // pixel data behind the header.
    dds.width = dds.height = 16384;
    dds.caps2 = 0x200;
    Put("texture_loaders", "repro-dds-cube-16384", MakeDds(dds, {}));
    pvr = PvrSpec();
    pvr.width = pvr.height = 16384;
    pvr.flags = 0x1012;
    pvr.surfaces = 6;
    Put("texture_loaders", "repro-pvr-cube-16384", MakePvr(pvr, {}));
    pvr3 = Pvr3Spec();
    pvr3.width = pvr3.height = 16384;
    pvr3.faces = 6;
    Put("texture_loaders", "repro-pvr3-cube-16384", MakePvr3(pvr3, {}));
    ktx = KtxSpec();
    ktx.width = ktx.height = 16384;
    ktx.faces = 6;
    Put("texture_loaders", "repro-ktx-cube-16384", MakeKtx(ktx, {Counting(8)}));
}

void Pak() {
    zvtools::PakWriter pak;
    pak.Add("data/a.txt", "alpha");
    // The explicit length of 4 is needed because the contents begin with a NUL: converted from a
    // plain literal, the entry would be empty. The name differs from the first in its backslash
    // and capitals, so both path styles are in one archive.
    pak.Add("Data\\B.bin", std::string("\x00\x01\x02\x03", 4));
    Put("pak", "seed-two-entries", pak.Build());
    zvtools::PakWriter big;
    big.SetBigEndian(true);
    big.Add("x", "big-endian");
    Put("pak", "seed-big-endian", big.Build());
}

void Afs() {
    zvtools::AfsWriter afs;
    afs.Add(Bytes{1, 2, 3});
    // An entry of length zero, next to one of three bytes.
    afs.Add({});
    Put("afs", "seed-writer-two-files", afs.Build());
    // The reader needs no alignment: a compact archive of two files.
    Bytes compact = {'A', 'F', 'S', 0, 2, 0, 0, 0, 24, 0, 0, 0, 3, 0, 0, 0, 27, 0, 0, 0, 2, 0, 0, 0, 7, 8, 9, 10, 11};
    // The layout adds up by hand: 4 bytes of tag, 4 of count and two offset-and-size pairs of 8
    // bytes make 24, where the first file starts. Its 3 bytes end at 27, where the second starts
    // with 2 bytes, for 29 in all. A change to a file's length has to be carried into the pairs.
    Put("afs", "seed-compact", compact);
}

// Builds a texture as a descriptor of fixed size with the texels directly behind it. The texel
// count is not checked against the width, height and kind, so each caller works out the right
// number.
Bytes Desc(uint16_t w, uint16_t h, uint32_t kind, uint32_t pixel, uint32_t reserved, const Bytes& texels) {
    TlTextureDesc d;
    d.width = w;
    d.height = h;
    d.format = TlTextureFormatWord(kind, pixel);
    d.reserved = reserved;
    Bytes out(kTlTextureDescSize);
    tlWriteTextureDesc(d, out.data());
    out.insert(out.end(), texels.begin(), texels.end());
    return out;
}

void ConsoleTextures() {
    using zvtest::Counting;
    Put("console_textures", "seed-rectangle-565", Desc(4, 2, TL_TEX_RECTANGLE, TL_PIX_RGB565, 0, Counting(16)));
    // The levels 1 x 1, 2 x 2 and 4 x 4 hold 1 + 4 + 16 = 21 texels, which is 42 bytes at 16 bits
    // each; 44 is the next multiple of four. The 8-bit palette image with mipmaps below has the
    // same 21 texels, given as 24 bytes.
    Put("console_textures", "seed-twiddled-mip", Desc(4, 4, TL_TEX_TWIDDLED_MIPMAP, TL_PIX_ARGB4444, 1, Counting(44)));
    // The codebook is 256 entries of four 16-bit texels, 2048 bytes. Each entry covers 2 x 2
    // texels, so a 4 x 4 image needs 4 index bytes after it.
    Put("console_textures", "seed-vq", Desc(4, 4, TL_TEX_VQ, TL_PIX_ARGB1555, 0, Counting(2048 + 4)));
    // Two texels share a byte here, so 4 x 4 texels take 8 bytes.
    Put("console_textures", "seed-palette4", Desc(4, 4, TL_TEX_PALETTE4, TL_PIX_RGB565, 32, Counting(8)));
    Put("console_textures", "seed-palette8-mip", Desc(4, 4, TL_TEX_PALETTE8_MIPMAP, TL_PIX_ARGB4444, 1, Counting(24)));
    Put("console_textures", "seed-yuv", Desc(4, 2, TL_TEX_RECTANGLE, TL_PIX_YUV422, 0, Counting(16)));
}

void ConsoleModels() {
    using namespace gfxtest;
    ModelImage image;
    ImageMaterial textured;
    textured.texture = 1;
    image.Material(textured);
    image.Strip(0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    ImageMaterial blended;
    blended.blend = true;
    blended.texture = 2;
    image.Material(blended);
    // The returned position is kept because the reference added below points back into this strip,
    // 8 past that position, instead of carrying vertices of its own.
    const size_t first = image.Strip(8, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    // A strip without a single vertex, placed between filled data so that a reader has to step
    // over it.
    image.Strip(0x20, {});
    image.Reference(first + 8);
    Put("console_models", "seed-two-materials", image.Finish());

    // A strip-byte word of 0xFFFFFFB0 made the step to the next material 0 in 32 bits.
    ModelImage wrap;
    ImageMaterial m;
    m.texture = 0;
    wrap.Material(m);
    m.texture = 1;
    // 0xFFFFFFB0 + 0x50 is exactly 2 to the power 32, so a step of 80 bytes plus this word comes
    // out as 0 in 32 bits, and a walk that trusts it stays on the same material for good.
    m.stripBytesOverride = 0xFFFFFFB0;
    wrap.Material(m);
    Put("console_models", "repro-material-step-wraps", wrap.Finish());
}

// A binary property list: one-byte references, two-byte offsets, the first object on top.
Bytes Bplist(const std::vector<Bytes>& objects) {
    // The eight magic bytes count towards the offsets, so the first object is at offset 8.
    Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<size_t> offsets;
    for (const Bytes& o : objects) {
        // The offset is taken before the object is appended; afterwards it would name the object's
        // end.
        offsets.push_back(out.size());
        out.insert(out.end(), o.begin(), o.end());
    }
    const size_t table = out.size();
    for (size_t offset : offsets) {
        // Offsets are big-endian and two bytes wide, so every object has to start below 65,536 in
        // the file. One-byte references likewise limit a list to 256 objects.
        out.push_back(static_cast<uint8_t>(offset >> 8));
        out.push_back(static_cast<uint8_t>(offset));
    }
    Bytes trailer(32, 0);
    // The 32-byte trailer tells a reader how to read the rest: byte 6 is the width of an offset
    // and byte 7 the width of a reference. They must agree with the loop above and with the
    // references inside the objects.
    trailer[6] = 2;
    trailer[7] = 1;
    auto put64 = [&](size_t at, uint64_t v) {
        // Fills the field from its last byte to its first while shifting the value down, which
        // gives big-endian order: a table offset of 0x0123 ends in 01 23.
        for (int i = 7; i >= 0; --i, v >>= 8) trailer[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    };
    // Three 64-bit fields close the trailer: the number of objects, the index of the top object
    // (0, so callers put the root first) and where the offset table starts.
    put64(8, objects.size());
    put64(16, 0);
    put64(24, table);
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

void Plist() {
    Put("plist", "seed-xml.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>name</key><string>taxi &amp; "
        "co</string><key>n</key><integer>-3</integer><key>r</key><real>2.5</real><key>list</key><array><true/>"
        "<false/><date>2020-01-01T00:00:00Z</date><data>AAEC</data><dict/></array></dict></plist>\n");
    // Object 0 is a dictionary of two pairs, key references 1 and 2 followed by value references 3
    // and 4. So "a" is the array of objects 5 and 6, the integer 42 and the double 1.5
    // (0x3FF8000000000000), and "b" is a string of two UTF-16 units.
    Put("plist", "seed-binary.plist",
        Bplist({{0xD2, 1, 2, 3, 4},
                {0x51, 'a'},
                {0x51, 'b'},
                {0xA2, 5, 6},
                {0x62, 0, 0xE9, 0x65, 0xE5},
                {0x10, 42},
                {0x23, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}}));
    // One 5,000-byte string behind 200 x 200 references: 200 MB from 5 KB.
    Bytes text = {0x5F, 0x11, 0x13, 0x88};
    // 0x5F is a string whose length follows as an integer, here the two-byte 0x1388 = 5000. The
    // filler added here must match that length.
    text.resize(text.size() + 5000, 's');
    // 0xAF 0x10 200 is an array with its count in one byte. The 200 references of outer all name
    // object 3, which is inner, and those of inner all name object 4, the text; copying at each
    // reference gives 200 x 200 x 5000 = 200,000,000 bytes.
    Bytes outer = {0xAF, 0x10, 200}, inner = {0xAF, 0x10, 200};
    outer.resize(outer.size() + 200, 3);
    inner.resize(inner.size() + 200, 4);
    Put("plist", "repro-shared-string-fan-out.plist", Bplist({{0xD1, 1, 2}, {0x51, 'a'}, outer, inner, text}));
    // Text XML cannot carry (a NUL) and a carriage return that came back as a line feed.
    Put("plist", "repro-nul-in-text.plist", Bplist({{0xD1, 1, 2}, {0x51, 'a'}, {0x53, 'x', 0, 'y'}}));
    // The low half of 0x52 and 0x53 is the string's length, so it must be changed together with
    // the characters. The carriage return stands in a key as well as in a value, once alone and
    // once before a line feed.
    Put("plist", "repro-carriage-return.plist", Bplist({{0xD1, 1, 2}, {0x52, '\r', 'a'}, {0x53, 'x', '\r', '\n'}}));
}

void XmlBinding() {
    // One list entry gives its fields as attributes and the next as child elements, and line ends
    // are mixed, so both ways of binding a field are covered by one document.
    Put("xml_binding", "seed-layout.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Screen Id=\"7\" Title=\"Main menu\">\r\n<Scale>1.5</Scale>\n"
        "<Coord><CoordDatas Name=\"logo\" X=\"12.5\" Y=\"-3\"/><CoordDatas><Name>start</Name><X>100</X></CoordDatas>"
        "</Coord><Button><ButtonDatas Name=\"ok\" Id=\"1\"/></Button><!-- note --><![CDATA[x]]></Screen>\n");
    Put("xml_binding", "seed-bom.xml", "\xEF\xBB\xBF<Screen><Title>caf\xC3\xA9</Title></Screen>");
    // The byte form: id, title (length + text), scale, and the two list counts.
    Put("xml_binding", "seed-byte-form",
        Bytes{7, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 0xC0, 0x3F, 1, 0, 0, 0, 0, 0, 0, 0});
    // Documents ending inside a UTF-8 sequence: TinyXML 1 read past the end of the text.
    Put("xml_binding", "repro-utf8-cut-in-text.xml", "<?xml version=\"1.0\"?><a>x\xF0");
    // 0xE4 opens a three-byte sequence and only 0xB8 follows before the text ends, still inside
    // the attribute's value. The byte order mark does here what the XML declaration does in the
    // seed above.
    Put("xml_binding", "repro-utf8-cut-in-attribute.xml", "\xEF\xBB\xBF<a b=\"\xE4\xB8");
}

void JsonSave() {
    // 4294967296 is 2 to the power 32, one more than an unsigned 32-bit integer holds. The doubled
    // backslashes leave the escapes in the file for the JSON reader to decode.
    Put("json_save", "seed-kinds.json",
        "{\"SHUTDOWN_KEY\":1,\"name\":\"taxi \\u00e9\\n\",\"f\":1.5,\"d\":2.5e-3,\"yes\":true,\"no\":false,"
        "\"big\":4294967296,\"neg\":-7,\"list\":[1,2],\"map\":{\"a\":null}}");
    Put("json_save", "seed-empty-object.json", "{}");
}

void Uri() {
    // Has every part a URI can carry, and a query with a normal pair, a name without a value and a
    // value without a name.
    Put("uri", "seed-https", "https://user:pw@example.com:8443/a/b?x=1&y=&=z#frag");
    // The colons inside the brackets belong to the address; only the one after the closing bracket
    // starts the port.
    Put("uri", "seed-ipv6", "ws://[::1]:80/path");
    // A scheme with no "//" behind it, so there is no host part to find.
    Put("uri", "seed-relative", "mailto:someone@example.com");
}

// ---- the game's own files

fs::path g_kit;

// A table file of the kit written again with only the tables whose tag starts with one of
// the prefixes (all of them when none is given).
Bytes KitTables(const std::string& file, std::initializer_list<const char*> prefixes = {}) {
    const Bytes b = ReadFile(g_kit / "tables" / file);
    // Sixteen bytes is the file header. A missing file reads as empty and ends up here too, so the
    // run stops before it writes a seed without tables.
    if (b.size() < 16) {
        std::fprintf(stderr, "kit table file %s missing\n", file.c_str());
        std::exit(1);
    }
    zvtools::TableFileWriter out;
    for (uint32_t i = 0, n = Le32At(b, 8); i < n; ++i) {
        // Directory entries of 48 bytes follow the 16-byte header: the tag in the first 32, then
        // row count, row size and data offset as little-endian words. Entry 2, for example, starts
        // at 16 + 96 = 112.
        const size_t e = 16 + 48 * size_t(i);
        // The length is bounded because a tag that fills all 32 bytes has no terminating zero.
        const std::string tag(reinterpret_cast<const char*>(&b[e]), strnlen(reinterpret_cast<const char*>(&b[e]), 32));
        bool keep = prefixes.size() == 0;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test: "Crowd" keeps a tag that begins with it, not one that has it further in.
        for (const char* p : prefixes) keep |= tag.rfind(p, 0) == 0;
        if (!keep) continue;
        // These values are used unchecked to index the file, so it has to be a well-formed one
        // from the kit's own writer.
        const uint32_t rows = Le32At(b, e + 32), size = Le32At(b, e + 36), offset = Le32At(b, e + 40);
        out.Begin(tag, size);
        for (uint32_t r = 0; r < rows; ++r) {
            const auto at = b.begin() + std::ptrdiff_t(offset + r * size);
            out.Row(Bytes(at, at + size));
        }
    }
    return out.Build();
}

// One seed per reader of fuzz_table_files.cpp, the first byte its number there.
void TableFiles() {
    // A row's position becomes the first byte of its seed: stage is 0, crowds 3, visibility 11.
    // Inserting or reordering rows renumbers those after them, so new readers go at the end unless
    // the harness changes too. Three rows take different tables from the same world.tbl.
    const struct {
        const char* name;
        const char* file;
        std::initializer_list<const char*> tags;
    } readers[] = {
        {"stage", "stage.tbl", {}},
        {"people", "people.tbl", {}},
        {"citylife", "citylife.tbl", {}},
        {"crowds", "world.tbl", {"Crowd"}},
        {"traffic", "world.tbl", {"ParkingLots", "Junctions"}},
        {"traffic-models", "traffic.tbl", {}},
        {"rides", "rides.tbl", {}},
        {"arena", "arena.tbl", {}},
        {"demo", "demo.tbl", {}},
        {"driver-select", "carselect.tbl", {}},
        {"scene", "scene.tbl", {}},
        {"visibility", "world.tbl", {"Visibility", "AreaQuads", "CameraPoints"}},
        {"printer", "printer.tbl", {}},
        {"results", "results.tbl", {}},
        {"menus", "menus.tbl", {}},
    };
    for (size_t i = 0; i < std::size(readers); ++i)
        Put("table_files", std::string("seed-") + readers[i].name,
            Prefixed(uint8_t(i), KitTables(readers[i].file, readers[i].tags)));
}

// The kit's menu XML files, the first byte the file in fuzz_ui_layouts.cpp, the second the
// screen size.
void UiLayouts() {
    const fs::path ui = g_kit / "xml_ui";
    const fs::path screens = ui / "scr16to9" / "iphone" / "eng";
    Put("ui_layouts", "seed-mainmenu", Prefixed(0, Prefixed(0, ReadFile(screens / "mainmenu.xml"))));
    // The same first byte as the main menu, since both are screen layouts; only the second byte
    // differs, for the other screen shape.
    Put("ui_layouts", "seed-carselect-4to3", Prefixed(0, Prefixed(1, ReadFile(screens / "carselect.xml"))));
    Put("ui_layouts", "seed-filename", Prefixed(1, Prefixed(0, ReadFile(ui / "filename.xml"))));
    Put("ui_layouts", "seed-devicedata", Prefixed(2, Prefixed(0, ReadFile(ui / "devicedata.xml"))));
    Put("ui_layouts", "seed-joydata", Prefixed(3, Prefixed(0, ReadFile(ui / "joydata.xml"))));
}

Bytes SaveFile(zvtest::SaveRecordWriter& record) {
    // Works on a copy, so the same record can be written at more than one length, as BackupSave
    // does.
    Bytes file = record.Bytes();
    // The file is 23 blocks of 512 bytes, 11,776 in all, and what the record does not fill is
    // zero.
    file.resize(23 * 512, 0);
    return file;
}

void BackupSave() {
    zvtest::SaveRecordWriter fresh;
    Put("backup_save", "seed-default", SaveFile(fresh));
    zvtest::SaveRecordWriter played;
    played.Option(14, 2).Player(0, "ZIP").Player(1, "CAB");
    played.Row(0, 0, 120000, 0x3E123456, 1, 0).Row(0, 1, 90000, 0x3E123400, 5, 1);
    played.Row(1, 0, 150000, 0x3E200000, 2, 0).Row(1, 80, 12000, 0x3E200001, 2, 0);
    played.Row(0, 80, 17500, 0x3E200002, 3, 0).Row(0, 81, 16000, 0x3E200003, 6, 0);
    Put("backup_save", "seed-two-players", SaveFile(played));
    // Edited beyond what the game writes: nine names, an unterminated name, drivers past 7.
    zvtest::SaveRecordWriter damaged;
    damaged.Option(14, 9).Option(5, 7).Option(7, 3).Player(2, "ABCD");
    // Sets the fourth byte of the name field directly, whatever Player stored there, so that no
    // zero ends the name inside it.
    damaged.Bytes()[zvtest::SaveRecordWriter::PlayerOffset(2) + 3] = 'D';
    damaged.Row(2, 0, 5000, 1, 200, 0).Row(3, 100, 1, 2, 8, 9);
    Put("backup_save", "seed-damaged", SaveFile(damaged));
    // One block of 512 bytes less than a full file: 11,264 bytes.
    Put("backup_save", "seed-short", Cut(SaveFile(fresh), 22 * 512));
}

void Script() {
    // The last two lines are deliberately untidy: one is separated by tabs and ends in CR LF, and
    // the other goes back to 2 after 19, so the numbers do not only rise.
    Put("script", "seed-every-command",
        "# every command once\n0 controller connect\n1 button a down\n2 button a up\n3 stick left -0.5 1\n"
        "4 pause\n5 key return down\n6 key return up\n7 key space down\n8 touch down 0 667 375\n"
        "9 touch move 0 670.5 380\n10 touch up 0 670.5 380\n11 tilt 0 -1 0.25\n12 app resign\n"
        "13 app background\n14 app foreground\n15 app active\n16 controller disconnect\n"
        "17 controller connect gamepad\n18 button l2 down\n\t19\tkey a down\r\n2 key z up\n");
    Put("script", "seed-bad-number", "0 controller connect\n5 stick right 2 0\n");
}

// Mini-game 7's course (the arena's smallest grids): a floor, a ramp, a wall segment and a
// post, laid out as the harness takes it.
void CollisionImages() {
    // Cells -2 to 1 are 4 on each axis and 4 x 4 gives the count of 16, so these fields must be
    // changed together. At 100 units a cell the grid spans -200 to 200, which keeps the floor's
    // corners at 150 inside it.
    const zvtools::ColGridHeader poly = {-2, -2, 1, 1, 4, 4, 16, 100.0f};
    const zvtools::ColGridHeader wall = {-2, -2, 1, 1, 4, 4, 16, 100.0f};
    constexpr uint32_t kImage = 0x0CB40000u, kPolyCells = 0x0CB47D38u, kWallCells = 0x0CC8A8C8u;
    zvtools::CollisionImageWriter writer;
    writer.SetPolygonGrid(kPolyCells, poly);
    writer.SetWallGrid(kWallCells, wall);
    writer.AddPolygon({{-150, 0, -150}, {-150, 0, 150}, {150, 0, 150}, {150, 0, -150}}, 0, true);
    writer.AddPolygon({{0, 0, 0}, {0, 40, 100}, {60, 40, 100}}, 13, true);
    writer.AddSegment(-100, 50, 100, 50, 0, 30);
    writer.AddPost(-50, -50, 8, 0, 25);
    const Bytes image = writer.Build();
    auto header = [](Bytes& out, const zvtools::ColGridHeader& h) {
        // A header is written as seven integers and a float, 32 bytes. The float goes through
        // memcpy because a cast to an integer would store its rounded value, not its bits.
        for (int32_t v : {h.minX, h.minZ, h.maxX, h.maxZ, h.width, h.height, h.count}) PutLe32(out, uint32_t(v));
        uint32_t bits;
        std::memcpy(&bits, &h.cellSize, 4);
        PutLe32(out, bits);
    };
    // Addresses become offsets into the built image: the polygon cells are at 0x7D38 and the wall
    // cells at 0x14A8C8. Storing the pieces apart keeps the seed from carrying the long gap
    // between them.
    const size_t polyAt = kPolyCells - kImage, wallAt = kWallCells - kImage;
    // Everything before the polygon cells, or the whole image if it ends sooner.
    Bytes records(image.begin(), image.begin() + std::ptrdiff_t(std::min(polyAt, image.size())));
    while (!records.empty() && records.back() == 0) records.pop_back();
    const Bytes polyPart(image.begin() + std::ptrdiff_t(polyAt),
                         image.begin() + std::ptrdiff_t(polyAt + 4 * poly.count));
    // Runs to the image's end, so it needs no length in the seed; the two lengths written below
    // are enough to split what follows.
    const Bytes wallPart(image.begin() + std::ptrdiff_t(wallAt), image.end());
    // The layout is the mini-game's number, two headers of 32 bytes, two lengths of 4, then
    // records, polygon cells and walls. The data therefore starts at 1 + 64 + 8 = 73.
    Bytes seed = {7};
    header(seed, poly);
    header(seed, wall);
    PutLe32(seed, uint32_t(records.size()));
    PutLe32(seed, uint32_t(polyPart.size()));
    seed.insert(seed.end(), records.begin(), records.end());
    seed.insert(seed.end(), polyPart.begin(), polyPart.end());
    seed.insert(seed.end(), wallPart.begin(), wallPart.end());
    Put("collision_images", "seed-mini-game-7", seed);
    seed[0] = 11; // mini-game 11 shares mini-game 7's addresses
    Put("collision_images", "seed-mini-game-11", seed);
    // The Arcade city's headers over nothing but records: no grid can be built.
    Bytes arcade = {15};
    PutLe32(arcade, uint32_t(records.size()));
    // The polygon part has length 0. This form has no grid headers in front of the lengths, unlike
    // the mini-game seeds.
    PutLe32(arcade, 0);
    arcade.insert(arcade.end(), records.begin(), records.end());
    Put("collision_images", "seed-arcade-records-only", arcade);
}

// A curve motion at the image's start and a baked motion of people behind it (its offset in
// bytes 1-4), laid where the harness lays the image.
void Motions() {
    constexpr uint32_t kImage = 0x0D000000u - 0x10000u;
    std::array<std::array<float, 3>, 5> vectors{};
    vectors[0] = {0.0f, 9.5f, 0.0f};
    std::array<std::array<int32_t, 3>, 12> angles{};
    angles[1] = {0x1000, 0, -0x800};
    zvtools::CurveMotionSpec curve = zvtools::ConstantCurveMotion(12, vectors, angles);
    // Replaces one constant channel with three keys, so that the seed also has values to
    // interpolate. The last key, 11, is one less than the 12 the motion was made with.
    curve.channels[0][1] = {{0, 9.0f, 0.0f, 0.5f}, {6, 10.0f, 0.5f, 0.0f}, {11, 9.0f, 0.0f, 0.0f}};
    const Bytes curveBytes = zvtools::WriteCurveMotion(curve);
    // Rounds up to a multiple of four: 101 bytes give 104, and 104 stays 104.
    const uint32_t bakedOffset = uint32_t(curveBytes.size() + 3) & ~3u;
    // The writer is given the address the motion will have in memory, so the bytes fit only that
    // place. The offset stored in the seed and the padding below must lead to the same address.
    const Bytes baked = zvtools::WriteStandingBakedMotion(kImage + bakedOffset, 3);
    Bytes seed = {5};
    PutLe32(seed, bakedOffset);
    seed.insert(seed.end(), curveBytes.begin(), curveBytes.end());
    // The 5 is the selector byte and the offset word, which are not part of the image. Zeros fill
    // the gap so that the baked motion starts exactly at its offset.
    seed.resize(5 + bakedOffset, 0);
    seed.insert(seed.end(), baked.begin(), baked.end());
    Put("motions", "seed-curve-then-baked", seed);
    Bytes bakedFirst = {70};
    // Offset 0 puts the baked motion at the very start of the image, which is why it is written
    // for kImage itself.
    PutLe32(bakedFirst, 0);
    const Bytes alone = zvtools::WriteStandingBakedMotion(kImage, 2);
    bakedFirst.insert(bakedFirst.end(), alone.begin(), alone.end());
    Put("motions", "seed-baked", bakedFirst);
}

// The rows of one table of a kit table file.
Bytes KitTableRows(const std::string& file, const std::string& tag, uint32_t firstRow, uint32_t rowCount) {
    const Bytes b = ReadFile(g_kit / "tables" / file);
    for (uint32_t i = 0, n = Le32At(b, 8); i < n; ++i) {
        const size_t e = 16 + 48 * size_t(i);
        // The whole tag must match here, not a prefix as in KitTables, and it is read as a C
        // string, so it needs a zero within its field.
        if (tag != reinterpret_cast<const char*>(&b[e])) continue;
        const uint32_t rows = Le32At(b, e + 32), size = Le32At(b, e + 36), offset = Le32At(b, e + 40);
        // Asking for more rows than the table has gives those there are: 64 asked of a table of 40
        // gives 40. firstRow itself must not lie beyond the last row.
        const uint32_t last = std::min(rows, firstRow + rowCount);
        return Bytes(b.begin() + std::ptrdiff_t(offset + firstRow * size),
                     b.begin() + std::ptrdiff_t(offset + last * size));
    }
    std::fprintf(stderr, "table %s of %s missing\n", tag.c_str(), file.c_str());
    std::exit(1);
}

// Shortens a seed by the zeros at its end only; zeros in between stay, so offsets into the data
// still hold. Data of nothing but zeros becomes empty.
Bytes WithoutTrailingZeros(Bytes b) {
    while (!b.empty() && b.back() == 0) b.pop_back();
    return b;
}

void FontGlyphs() {
    // UTF-8 text with one-byte and two-byte characters, Latin and Cyrillic. It is put after the
    // glyph table in all three seeds, each of which opens with four setting bytes.
    const std::string text = "Zipvane 1234 caf\xC3\xA9 \xD0\x96!";
    Bytes latin = {0, 2, 0xFF, 0};
    const Bytes table1 = ReadFile(g_kit / "tables" / "newfont1.gly");
    latin.insert(latin.end(), table1.begin(), table1.end());
    latin.insert(latin.end(), text.begin(), text.end());
    Put("font_glyphs", "seed-newfont1", latin);
    // The first byte packs two numbers as a + 5 * b: 17 gives back 2 (17 % 5) and 3 (17 / 5). The
    // third seed's 59 holds 4 and 11 in the same way.
    Bytes digits = {2 + 5 * 3, 0, 0, 25};
    const Bytes table3 = ReadFile(g_kit / "tables" / "newfont3.gly");
    digits.insert(digits.end(), table3.begin(), table3.end());
    digits.insert(digits.end(), text.begin(), text.end());
    Put("font_glyphs", "seed-newfont3-fixed-advance", digits);
    Bytes russian = {4 + 5 * 11, 0xFE, 0xFF, 0};
    const Bytes table12 = ReadFile(g_kit / "tables" / "newfont12.gly");
    russian.insert(russian.end(), table12.begin(), table12.end());
    russian.insert(russian.end(), text.begin(), text.end());
    Put("font_glyphs", "seed-newfont12", russian);
}

// A bank's list from the stage tables and its image, as the harness takes them.
void SpriteBank(const char* name, uint8_t bank, const char* tag, const char* file) {
    const Bytes list = KitTableRows("stage.tbl", tag, 0, 64);
    // A list row is 16 bytes, so 640 bytes are 40 sprites.
    const uint16_t count = uint16_t(list.size() / 16);
    // The count goes in low byte first. It is what marks the end of the list, as the image follows
    // with nothing between them.
    Bytes seed = {bank, uint8_t(count), uint8_t(count >> 8)};
    seed.insert(seed.end(), list.begin(), list.end());
    const Bytes image = WithoutTrailingZeros(ReadFile(g_kit / "data_little" / file));
    seed.insert(seed.end(), image.begin(), image.end());
    Put("sprite_banks", name, seed);
}

void SpriteBanks() {
    SpriteBank("seed-adv", 3, "SprList_ADV", "spradv.bin");
    SpriteBank("seed-box", 7, "SprList_BOX", "sprbox.bin");
    SpriteBank("seed-gjap", 5, "SprList_GJAP", "sprgjap.bin");
}

void StageImages() {
    // The first 300 frames of the Arcade city's attract recording, then the Original city's.
    Put("stage_images", "seed-recording-arcade",
        Prefixed(0, Prefixed(0, Cut(ReadFile(g_kit / "data_little" / "recadvac.bin"), 300 * 20))));
    // A frame is 20 bytes, so this is 2,400 bytes of recording. Cut would fill a shorter recording
    // up with zeros to the same length.
    Put("stage_images", "seed-recording-original",
        Prefixed(1, Prefixed(0, Cut(ReadFile(g_kit / "data_little" / "recadvhx.bin"), 120 * 20))));
    Put("stage_images", "seed-roadside-arcade",
        Prefixed(3, Prefixed(0, WithoutTrailingZeros(ReadFile(g_kit / "data_little" / "objhx1.bin")))));
    Put("stage_images", "seed-roadside-arena-9",
        Prefixed(5, Prefixed(9, WithoutTrailingZeros(ReadFile(g_kit / "data_little" / "objhx3.bin")))));
    // Each of the arena's 106 paths: a count word and up to 5 points in its 64 bytes.
    Bytes splines;
    for (int path = 0; path < 106; ++path) {
        // Runs through 1 to 5 as the path number rises, so every allowed count occurs: path 7 has
        // 3 points.
        const int count = 1 + path % 5;
        PutLe32(splines, uint32_t(count));
        // All five points are written whatever the count says, because a record has a fixed size:
        // 4 + 5 x 12 = 64 bytes. The 106 paths come to 6,784 bytes.
        for (int i = 0; i < 5; ++i)
            for (float v : {float(path * 10 + i), 0.5f * float(i), float(-path)}) {
                uint32_t bits;
                std::memcpy(&bits, &v, 4);
                PutLe32(splines, bits);
            }
    }
    Put("stage_images", "seed-splines-arena", Prefixed(8, Prefixed(0, splines)));
    Put("stage_images", "seed-demo-car", Prefixed(9, Prefixed(0, KitTableRows("demo.tbl", "DemoCars_ARCADE", 0, 1))));
}

// The seeds that are built from code alone come first. Without a kit folder the function ends
// after them, and the other seeds are neither written nor reported as missing.
void GameFiles() {
    Motions();
    BackupSave();
    Script();
    CollisionImages();
    if (g_kit.empty()) return;
    TableFiles();
    UiLayouts();
    FontGlyphs();
    SpriteBanks();
    StageImages();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <corpus folder> [<kit data folder>]\n", argv[0]);
        return 2;
    }
    // Both folders have to be set before any writer runs, since they are read as globals. The
    // writers do not depend on one another, and a missing kit table that ends the program leaves
    // the seeds written so far in place.
    g_root = argv[1];
    if (argc == 3) g_kit = argv[2];
    TextureLoaders();
    Pak();
    Afs();
    ConsoleTextures();
    ConsoleModels();
    Plist();
    XmlBinding();
    JsonSave();
    Uri();
    GameFiles();
    return 0;
}
