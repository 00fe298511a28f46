// Writes the seed corpora of the fuzz harnesses (and the reproducers of faults the fuzzers
// found) with the project's own fixture writers: `fuzz_make_seeds <tests/fuzz/corpus>`.
// The files are committed; this program is how they were made. The audio seeds come from
// ffmpeg and oggenc (README.md).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/emulation/texture/TextureDesc.h"
#include "tests/game/emulation/graphics/ModelImageWriter.h"
#include "tests/game/engine/textureloader/TextureFixtures.h"
#include "tools/afs/AfsWriter.h"
#include "tools/pak/PakWriter.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

fs::path g_root;

void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const fs::path folder = g_root / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
void Put(const std::string& target, const std::string& name, const std::string& text) {
    Put(target, name, Bytes(text.begin(), text.end()));
}

Bytes Cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

void TextureLoaders() {
    using namespace zvtest;
    PngSpec png;
    png.width = png.height = 4;
    Put("texture_loaders", "seed-png-rgba", WritePngWithLibpng(png, MakePngRows(png)));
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
    Put("texture_loaders", "seed-tga-32", MakeTga({2, 0, 0, 0, 2, 2, 32, 0x20, 0}, {}, Counting(16)));
    DdsSpec dds;
    dds.fourCC = FourCC("DXT1");
    dds.mipCount = 3;
    Put("texture_loaders", "seed-dds-dxt1", MakeDds(dds, Counting(8 + 8 + 8)));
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
    SetLe32(bmpHuge, 18, 16384);
    SetLe32(bmpHuge, 22, 16384);
    Put("texture_loaders", "repro-bmp-54-bytes-16384", bmpHuge);
    dds = DdsSpec();
    dds.pfFlags = 0x40;
    dds.bits = 32;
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
    afs.Add({});
    Put("afs", "seed-writer-two-files", afs.Build());
    // The reader needs no alignment: a compact archive of two files.
    Bytes compact = {'A', 'F', 'S', 0, 2, 0, 0, 0, 24, 0, 0, 0, 3, 0, 0, 0, 27, 0, 0, 0, 2, 0, 0, 0, 7, 8, 9, 10, 11};
    Put("afs", "seed-compact", compact);
}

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
    Put("console_textures", "seed-twiddled-mip", Desc(4, 4, TL_TEX_TWIDDLED_MIPMAP, TL_PIX_ARGB4444, 1, Counting(44)));
    Put("console_textures", "seed-vq", Desc(4, 4, TL_TEX_VQ, TL_PIX_ARGB1555, 0, Counting(2048 + 4)));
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
    const size_t first = image.Strip(8, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    image.Strip(0x20, {});
    image.Reference(first + 8);
    Put("console_models", "seed-two-materials", image.Finish());

    // A strip-byte word of 0xFFFFFFB0 made the step to the next material 0 in 32 bits.
    ModelImage wrap;
    ImageMaterial m;
    m.texture = 0;
    wrap.Material(m);
    m.texture = 1;
    m.stripBytesOverride = 0xFFFFFFB0;
    wrap.Material(m);
    Put("console_models", "repro-material-step-wraps", wrap.Finish());
}

// A binary property list: one-byte references, two-byte offsets, the first object on top.
Bytes Bplist(const std::vector<Bytes>& objects) {
    Bytes out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<size_t> offsets;
    for (const Bytes& o : objects) {
        offsets.push_back(out.size());
        out.insert(out.end(), o.begin(), o.end());
    }
    const size_t table = out.size();
    for (size_t offset : offsets) {
        out.push_back(static_cast<uint8_t>(offset >> 8));
        out.push_back(static_cast<uint8_t>(offset));
    }
    Bytes trailer(32, 0);
    trailer[6] = 2;
    trailer[7] = 1;
    auto put64 = [&](size_t at, uint64_t v) {
        for (int i = 7; i >= 0; --i, v >>= 8) trailer[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    };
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
    text.resize(text.size() + 5000, 's');
    Bytes outer = {0xAF, 0x10, 200}, inner = {0xAF, 0x10, 200};
    outer.resize(outer.size() + 200, 3);
    inner.resize(inner.size() + 200, 4);
    Put("plist", "repro-shared-string-fan-out.plist", Bplist({{0xD1, 1, 2}, {0x51, 'a'}, outer, inner, text}));
    // Text XML cannot carry (a NUL) and a carriage return that came back as a line feed.
    Put("plist", "repro-nul-in-text.plist", Bplist({{0xD1, 1, 2}, {0x51, 'a'}, {0x53, 'x', 0, 'y'}}));
    Put("plist", "repro-carriage-return.plist", Bplist({{0xD1, 1, 2}, {0x52, '\r', 'a'}, {0x53, 'x', '\r', '\n'}}));
}

void XmlBinding() {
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
    Put("xml_binding", "repro-utf8-cut-in-attribute.xml", "\xEF\xBB\xBF<a b=\"\xE4\xB8");
}

void JsonSave() {
    Put("json_save", "seed-kinds.json",
        "{\"SHUTDOWN_KEY\":1,\"name\":\"taxi \\u00e9\\n\",\"f\":1.5,\"d\":2.5e-3,\"yes\":true,\"no\":false,"
        "\"big\":4294967296,\"neg\":-7,\"list\":[1,2],\"map\":{\"a\":null}}");
    Put("json_save", "seed-empty-object.json", "{}");
}

void Uri() {
    Put("uri", "seed-https", "https://user:pw@example.com:8443/a/b?x=1&y=&=z#frag");
    Put("uri", "seed-ipv6", "ws://[::1]:80/path");
    Put("uri", "seed-relative", "mailto:someone@example.com");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    TextureLoaders();
    Pak();
    Afs();
    ConsoleTextures();
    ConsoleModels();
    Plist();
    XmlBinding();
    JsonSave();
    Uri();
    return 0;
}
