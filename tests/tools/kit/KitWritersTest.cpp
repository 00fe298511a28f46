// The kit's writers read back by readers that share nothing with them: ffmpeg for ADX,
// libpng for PNG, Python's XML parser for documents, and the game's own decoders where the
// game reads the format.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/engine/textureloader/CommonTexture.h"
#include "game/engine/textureloader/TextureLoaderManager.h"
#include "platform/audio/AudioCodec.h"
#include "tests/support/TempDir.h"
#include "tools/kit/AdxEncoder.h"
#include "tools/kit/ConsoleImage.h"
#include "tools/kit/EffectTableWriter.h"
#include "tools/kit/ImageFiles.h"
#include "tools/kit/XmlWriter.h"

namespace {

using zvkit::Bytes;

// Runs a command and returns its standard output; the exit status goes to *status.
std::string Capture(const std::string& command, int* status) {
    // The command goes through a shell, so callers must quote whatever they put in it. Standard
    // error is not collected. Output may be partial when the command fails, so the status has to
    // be checked before the text is trusted; it is the wait status of pclose, zero for a clean
    // exit, or -1 when no pipe could be opened.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    *status = pclose(pipe);
    return out;
}

// Asks for raw 16-bit little-endian samples with no header, channels interleaved, so the bytes can
// be paired up directly. The path stands in single quotes and so must not contain one. A refusal
// is recorded with EXPECT, because a function that returns a value cannot use ASSERT.
std::vector<int16_t> DecodeWithFfmpeg(const std::string& path, int channels) {
    int status = 0;
    const std::string raw = Capture(
        "ffmpeg -v error -i '" + path + "' -f s16le -ac " + std::to_string(channels) + " -acodec pcm_s16le -", &status);
    EXPECT_EQ(status, 0) << "ffmpeg refused " << path;
    std::vector<int16_t> pcm(raw.size() / 2);
    // The casts to uint8_t matter where char is signed: a low byte of 0xFF would otherwise widen
    // to -1 and overwrite the high byte with ones.
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(uint8_t(raw[2 * i]) | uint8_t(raw[2 * i + 1]) << 8);
    return pcm;
}

// Ratio of signal power to error power over the first `count` values, which must exist in both
// vectors. The noise is held to at least 1, so identical inputs give a large finite figure instead
// of a division by zero.
double SignalToNoiseDb(const std::vector<int16_t>& want, const std::vector<int16_t>& got, size_t count) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i) {
        signal += double(want[i]) * want[i];
        noise += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
    }
    return 10.0 * std::log10(signal / std::max(noise, 1.0));
}

TEST(KitAdxTest, FfmpegAndTheGameDecodeTheEncoderAlike) {
    struct Case {
        const char* what;
        int channels;
        uint32_t rate;
        bool loop;
        double hz;
    };
    const Case cases[] = {
        {"mono tone", 1, 22050, false, 440.0},
        {"stereo tone, looped", 2, 44100, true, 1000.0},
        {"low rumble, a sample count not a multiple of 32", 1, 22050, false, 80.0},
    };
    zvtest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto mono = zvkit::SynthTone(c.rate, 0.3 + (c.hz < 100 ? 0.0013 : 0.0), c.hz, 0.6, 4.0);
        std::vector<int16_t> pcm;
        // Interleaves the channels and puts the second at half level, so swapped or duplicated
        // channels would not match.
        for (int16_t s : mono)
            for (int ch = 0; ch < c.channels; ++ch) pcm.push_back(ch == 0 ? s : int16_t(s / 2));
        zvkit::AdxOptions options;
        options.sampleRate = c.rate;
        options.loop = c.loop;
        options.loopStart = 1000;
        const Bytes adx = zvkit::EncodeAdx(pcm, c.channels, options);
        const std::string path = dir.Path() + "/tone.adx";
        ASSERT_TRUE(zvkit::WriteFileBytes(path, adx));

        // ffmpeg, knowing nothing of our code, hears the same tone.
        const auto heard = DecodeWithFfmpeg(path, c.channels);
        // The decoded stream may differ in length from the input, so only the shared beginning is
        // compared. It may fall short by at most 32 samples a channel, which is 64 values in
        // stereo.
        const size_t common = std::min(heard.size(), pcm.size());
        ASSERT_GE(common, pcm.size() - 32 * size_t(c.channels));
        // 20 dB allows the error at most a hundredth of the signal's power: the coding is lossy,
        // so equality with the input cannot be asked.
        EXPECT_GT(SignalToNoiseDb(pcm, heard, common), 20.0);

        // The platform's decoder reads the header as written and gives the same samples.
        zvp::AudioStreamDecoder decoder;
        ASSERT_TRUE(decoder.Open(adx.data(), adx.size()));
        EXPECT_EQ(decoder.Info().samplingRate, int32_t(c.rate));
        EXPECT_EQ(decoder.Info().numChannels, c.channels);
        // Samples are counted per channel, so a stereo file reports the length of `mono`, half
        // that of `pcm`.
        EXPECT_EQ(decoder.Info().numSamples, int64_t(mono.size()));
        EXPECT_EQ(decoder.Info().loop, c.loop);
        if (c.loop) {
            // The loop start asked for was 1000, which comes back as 992, that is 31 * 32: it is
            // moved down to a multiple of 32 samples.
            EXPECT_EQ(decoder.Info().loopStart, 992);
            EXPECT_EQ(decoder.Info().loopEnd, int64_t(mono.size()));
        }
        // Read counts frames while the buffer counts values: in stereo, mono.size() frames fill
        // twice as many values.
        std::vector<int16_t> ours(pcm.size());
        const size_t frames = decoder.Read(ours.data(), mono.size(), false);
        ASSERT_EQ(frames, mono.size());
        // Two decoders of the same file have to agree exactly, unlike the comparison with the
        // input. ASSERT stops at the first difference rather than reporting each later sample.
        for (size_t i = 0; i < common; ++i) ASSERT_EQ(ours[i], heard[i]) << "sample " << i;
    }
}

// The extremes of int16_t are where predicted samples could overflow; a wrapped one would miss by
// about 65536, far beyond the tolerance of 800. Of the 700 samples, 672 is 21 * 32, where the
// last, partly filled frame begins.
TEST(KitAdxTest, SilenceAndFullScaleStayInRange) {
    for (int16_t level : {int16_t(0), int16_t(32767), int16_t(-32768)}) {
        std::vector<int16_t> pcm(700, level);
        const Bytes adx = zvkit::EncodeAdx(pcm, 1, {});
        zvp::AudioStreamDecoder decoder;
        ASSERT_TRUE(decoder.Open(adx.data(), adx.size()));
        std::vector<int16_t> out(700);
        ASSERT_EQ(decoder.Read(out.data(), 700, false), 700u);
        // A step to full scale settles within a frame and never wraps around (the last
        // frame is left out: the stream falls back to silence inside it).
        for (size_t i = 64; i < 672; ++i) ASSERT_NEAR(out[i], level, 800) << "level " << level << " at " << i;
    }
    // Three channels are refused, and the refusal shows as an empty result.
    EXPECT_TRUE(zvkit::EncodeAdx({1, 2, 3}, 3, {}).empty());
}

TEST(KitImageTest, PngReadsBackThroughLibpng) {
    zvkit::RgbaImage image(37, 19, 0x10203040);
    // Odd sizes, partly transparent colours and a marked last pixel at 36, 18 make a wrong row
    // length, altered alpha or a lost final row visible.
    image.FillRect(3, 4, 10, 5, 0xFF000080);
    image.Set(36, 18, 0x00FF00FF);
    const Bytes png = zvkit::EncodePng(image);
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call. The output format is chosen between the two calls, since beginning the read fills in
    // the format found in the file.
    png_image decoded{};
    decoded.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_memory(&decoded, png.data(), png.size()));
    decoded.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(decoded));
    ASSERT_TRUE(png_image_finish_read(&decoded, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(decoded.width, 37u);
    EXPECT_EQ(decoded.height, 19u);
    EXPECT_EQ(pixels, image.pixels);
    // Same pixels, same bytes: the kit is reproducible.
    EXPECT_EQ(zvkit::EncodePng(image), png);
}

TEST(KitImageTest, DdsAndPvrDecodeInTheEngineToTheSamePixels) {
    zvkit::RgbaImage image(16, 8, 0x11223344);
    image.FillRect(0, 0, 4, 4, 0xAABBCCDD);
    Quelm::TextureLoader::TextureLoaderManager manager;
    // The manager chooses the loader from the file's bytes, so the same checks run for both
    // formats. The texture goes back to the loader that made it.
    for (const Bytes& file : {zvkit::EncodeDds(image), zvkit::EncodePvr2(image)}) {
        auto* loader = manager.GetLoader(file.data(), file.size());
        Quelm::TextureLoader::CommonTexture* texture = loader->Load(file.data(), file.size(), 1, false);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetWidth(), 16u);
        EXPECT_EQ(texture->GetHeight(), 8u);
        EXPECT_EQ(texture->GetFormat(), Quelm::TextureLoader::TEXFMT_ARGB8888);
        // Both formats are copied as stored, and the engine's ARGB8888 is the word
        // 0xAARRGGBB: the picture's red must land in the third byte, its blue in the first.
        const uint8_t* p = texture->GetPixelPtr(0, 0, 0, 0, 0);
        ASSERT_NE(p, nullptr);
        Bytes bgra = image.pixels;
        // Only red and blue change places: 0xAABBCCDD is held as AA BB CC DD and becomes CC BB AA
        // DD.
        for (size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
        EXPECT_TRUE(std::equal(bgra.begin(), bgra.end(), p));
        EXPECT_EQ(p[2], 0xAA);
        EXPECT_EQ(p[0], 0xCC);
        loader->Release(texture);
    }
}

TEST(KitXmlTest, PythonParsesWhatTheWriterEscapes) {
    zvkit::XmlElement root("Root");
    root.Attribute("title", "a \"quoted\" <tag> & 'more'");
    root.Child("Vector").Child("Item").Value("name", "x<y&z").Value("n", 12);
    root.Child("Empty");
    zvtest::TempDir dir;
    const std::string path = dir.Path() + "/doc.xml";
    ASSERT_TRUE(zvkit::WriteFileText(path, root.ToDocument()));
    int status = 0;
    // The script is in double quotes for the shell and uses single quotes inside; the path travels
    // as an argument, not as part of the script. The final 2 counts the root's children, Vector
    // and Empty, so an element without content must still be written.
    const std::string out = Capture(
        "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "print(r.get('title')); print(r.find('Vector/Item/name').text); print(r.find('Vector/Item/n').text); "
        "print(len(list(r)))\" '" +
            path + "'",
        &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(out, "a \"quoted\" <tag> & 'more'\nx<y&z\n12\n2\n");
}

TEST(KitEffectTableTest, RowsThatTheReaderWouldMisreadAreRefused) {
    struct Case {
        const char* what;
        zvkit::EffectRow row;
        const char* errorPart; // null: accepted
    };
    zvkit::EffectRow good;
    good.id = 0x504A9;
    good.channel = 9;
    good.sample = "se_change.adx";
    // Each call changes a fresh copy of the good row, so a refusal can only come from the one
    // field altered.
    auto with = [&](auto change) {
        zvkit::EffectRow r = good;
        change(r);
        return r;
    };
    const Case cases[] = {
        {"a plain row", good, nullptr},
        {"channel 10", with([](auto& r) { r.channel = 10; }), "channel 10"},
        {"negative channel", with([](auto& r) { r.channel = -1; }), "channel -1"},
        {"comma in the name", with([](auto& r) { r.sample = "a,b.adx"; }), "separator"},
        {"line feed in the name", with([](auto& r) { r.sample = "a\nb.adx"; }), "separator"},
        {"no name", with([](auto& r) { r.sample.clear(); }), "separator"},
        {"unknown kind", with([](auto& r) { r.kind = 'X'; }), "kind"},
        {"line over 254 characters", with([](auto& r) { r.sample = std::string(250, 'a'); }), "254"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text, error;
        const bool ok = zvkit::BuildEffectTable({c.row}, &text, &error);
        EXPECT_EQ(ok, c.errorPart == nullptr) << error;
        if (!ok) {
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
            continue;
        }
        // The numeric columns not set here come out as 0 and the kind as P. The table closes with
        // a line holding the single byte 0xFF, which the parser must not return as a row.
        EXPECT_EQ(text, "0x504A9,9,se_change.adx,0,0,0,0,P\n\xFF\n");
        std::vector<zvkit::EffectRow> rows;
        ASSERT_TRUE(zvkit::ParseEffectTable(text, &rows, &error)) << error;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].id, 0x504A9u);
    }
}

TEST(KitConsoleImageTest, ClashesNameBothUsers) {
    zvkit::ConsoleImage image("sprite bank", 0x0C800000, 0x100);
    ASSERT_TRUE(image.Pin("texture list", 0x0C800000, Bytes(16, 1)));
    ASSERT_TRUE(image.Pin("palette", 0x0C800040, Bytes(32, 2)));
    // Appending goes after the highest piece, not into the gap at 0x10: the palette ends at 0x60,
    // which is already a multiple of 16.
    EXPECT_EQ(image.Append("names", Bytes(3, 3), 16), 0x0C800060u);

    struct Case {
        const char* what;
        uint32_t address;
        size_t size;
        std::vector<std::string> named;
    };
    // The room covers offsets 0 to 0xFF and the palette 0x40 to 0x5F. Eight bytes from 0x3C reach
    // 0x43, and 16 from 0xF8 would end at 0x108. In the last case address plus size wraps round to
    // 8 in 32 bits, so a check on the wrapped end alone could miss it.
    const Case clashes[] = {
        {"overlaps the start of a piece", 0x0C80003C, 8, {"'late'", "'palette'", "'sprite bank'"}},
        {"inside a piece", 0x0C800044, 4, {"'late'", "'palette'"}},
        {"runs past the room", 0x0C8000F8, 16, {"'late'", "room of 'sprite bank'"}},
        {"before the base", 0x0C7FFFF0, 8, {"'late'", "room of 'sprite bank'"}},
        {"at the very top of memory", 0xFFFFFFF8, 16, {"'late'"}},
    };
    for (const Case& c : clashes) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(image.Pin("late", c.address, Bytes(c.size, 9)));
        for (const std::string& name : c.named) EXPECT_NE(image.Error().find(name), std::string::npos) << image.Error();
    }
    // Touching ends are no overlap; a refused piece leaves nothing behind.
    EXPECT_TRUE(image.Pin("tail", 0x0C8000F0, Bytes(16, 4)));
    const Bytes built = image.Build();
    ASSERT_EQ(built.size(), 0x100u);
    EXPECT_EQ(built[0x10], 0); // gap
    EXPECT_EQ(built[0x40], 2); // palette
    EXPECT_EQ(built[0x62], 3); // appended
    EXPECT_EQ(built[0xFF], 4); // tail
    // The tail has used the last byte of the room, so not even one byte fits. Zero is the failure
    // value, which no address in this room can equal.
    EXPECT_EQ(image.Append("full", Bytes(1, 5), 1), 0u);
    EXPECT_NE(image.Error().find("'full'"), std::string::npos);

    zvkit::ConsoleMemoryMap map;
    ASSERT_TRUE(map.AddRoom("course", 0x0C100000, 0x10000));
    ASSERT_TRUE(map.AddRoom("sprites", 0x0C110000, 0x10000));
    // Two bytes from 0x0C10FFFF take the last byte of the course and the first of the sprites.
    // Those two rooms only touch, at 0x0C110000, and were both accepted.
    EXPECT_FALSE(map.AddRoom("models", 0x0C10FFFF, 2));
    EXPECT_NE(map.Error().find("'models'"), std::string::npos);
    EXPECT_NE(map.Error().find("'course'"), std::string::npos);
}

} // namespace
