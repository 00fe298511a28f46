#pragma once
// The services framework's own bundle inside the kit (the pictures of its dialogs and the
// maker's splash movies) and the main bundle's information file. The movies are painted
// here frame by frame and encoded by the ffmpeg program with flags that make its output the
// same bytes on every run.
#include <cstdint>
#include <string>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/FontRaster.h"
#include "tools/kit/ImageFiles.h"
#include "tools/kit/Manifest.h"

namespace zvkit {

// The main bundle's information file, at the kit's top (it keeps the platform's name).
inline constexpr const char* kInfoPlistName = "Info.plist";

// The application's name and versions the kit's "Info.plist" carries.
struct BundleInfo {
    std::string displayName;
    std::string shortVersion;
    std::string build;
};
// The project's own: its name and the version the build was configured with.
BundleInfo ProjectBundleInfo();
std::string BuildInfoPlist(const BundleInfo& info);

// The splash movies: frames per second, length and the sound track's rate (stereo).
inline constexpr int kSplashFramesPerSecond = 30;
inline constexpr int kSplashFrames = 45; // 1.5 s
inline constexpr int kSplashSoundRate = 44100;
// The host's fixed-step ticks (60 a second) the splash holds the game before its first frame:
// a run's scripted frames count from the program's start, so they come this much later than
// on a kit without the splash.
inline constexpr int kSplashHostTicks = kSplashFrames * 60 / kSplashFramesPerSecond;

// Frame `index` of the splash animation at width x height.
RgbaImage PaintSplashFrame(const FontRaster& raster, uint32_t width, uint32_t height, int index);
// The splash's sound track: interleaved 16-bit stereo at kSplashSoundRate, as long as the
// pictures.
std::vector<int16_t> SynthSplashSound();
// Encodes the splash at width x height as an MP4 file (MPEG-4 video, AAC sound).
bool EncodeSplashMovie(const FontRaster& raster, uint32_t width, uint32_t height, Bytes* movie, std::string* error);

// Writes the framework bundle's files and "Info.plist" into the kit.
bool AddFrameworkBundle(const FontRaster& raster, KitFiles* kit, std::string* error);

} // namespace zvkit
