#pragma once
// The common model image ("polhx0.bin") and the motion image ("mothx.bin"): every model
// and motion the game's code names by console address, pinned there, and the common model
// list. A model the city does not need is the empty model; a motion is always a real one,
// as long as the frames the game plays of it need. A model or motion that does not fit
// before the next pinned address is an error naming both users: no address is moved.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/kit/ByteWriter.h"
#include "tools/kit/ConsoleImage.h"

namespace zvkit::city {

inline constexpr uint32_t kCommonModelAddress = 0x0C390000u;
inline constexpr uint32_t kCommonModelRoom = 0x0C5E0000u - kCommonModelAddress;
inline constexpr uint32_t kMotionAddress = 0x0C880000u;
inline constexpr uint32_t kMotionRoom = 0x0CB40000u - kMotionAddress;
inline constexpr int kCommonModelCount = 1563;
// Motions of the people's get-in and get-out that no code names by address: the people's table
// ("tables/people.tbl") points every row of those sets at one of them.
inline constexpr uint32_t kPersonGetInMotion = 0x0CADC41Cu;
inline constexpr uint32_t kPersonClimbOutMotion = 0x0CADCB90u;
inline constexpr uint32_t kPersonStepAwayMotion = 0x0CADD304u;
inline constexpr int32_t kPersonDoorMotionFrames = 61;

enum class ModelShape {
    Empty, // nothing to draw
    Box,   // a coloured box
    Card,  // one upright quad
    Chip,  // one triangle (effect sprites whose render words the game patches)
    Arrow, // a flat arrow pointing along +z, hx wide at its head, hy thick, hz long each way
};
struct PinnedCommonModel {
    uint32_t address;
    std::string user;
    ModelShape shape;
    float hx, hy, hz; // half extents of the shape (a card stands in x and y)
    uint32_t colour;
};

enum class MotionKind { Curve, Baked };
struct PinnedMotion {
    uint32_t address;
    const char* user;
    MotionKind kind;
    int32_t length; // frames: the curve length B, or the baked frame count F
    // A seated person (the taxi's driver): the body's pitch (its first angle) rests at a
    // quarter turn, which the driver's sway keeps between its bounds, and the chest turns
    // back upright.
    bool seated = false;
};

const std::vector<PinnedCommonModel>& PinnedCommonModels();
const std::vector<PinnedMotion>& PinnedMotions();

// Channel layout of a curve motion.
inline constexpr int kCurveChannels = 17;
inline constexpr bool kVectorChannel[kCurveChannels + 1] = {false, true,  false, false, false, false,
                                                            true,  false, false, true,  false, false,
                                                            false, true,  false, false, true,  false};
// People's baked motions: nodes per frame record.
inline constexpr int32_t kBakedNodes = 15;
inline constexpr uint32_t kBakedRecordBytes = (2 * kBakedNodes + 3) * 12;

Bytes CurveMotion(int32_t length, uint32_t seed, bool seated = false);
Bytes BakedMotion(uint32_t address, int32_t frames);

// Models and motions that no code names by address are appended after the pinned ones, each
// owner through a step of its own (`CommonAppend`); the owner keeps the addresses its
// appends got and writes them into its table file, which the game reads.
class CommonAppender {
public:
    CommonAppender(ConsoleImage* models, ConsoleImage* motions, std::vector<uint32_t>* modelList, bool listed)
        : models_(models), motions_(motions), modelList_(modelList), listed_(listed) {}
    // The address the bytes got, or 0 with Error() set when the room is full.
    uint32_t Model(const std::string& user, Bytes bytes);
    uint32_t Motion(const std::string& user, Bytes bytes);
    // The address the next motion will get (a baked motion names its frame data by address).
    uint32_t NextMotion() const;
    const std::string& Error() const { return error_; }

private:
    ConsoleImage* models_;
    ConsoleImage* motions_;
    std::vector<uint32_t>* modelList_;
    bool listed_;
    std::string error_;
};

struct CommonAppend {
    std::string owner;
    // Listed models join the common model list in the place of its empty models; the
    // others follow the list's models in the image.
    bool listed;
    // False, with the appender's error or one of its own in *error, when a step fails.
    std::function<bool(CommonAppender& to, std::string* error)> run;
};

// Builds both images and the common model list: the pinned pieces, the listed appends in
// order, the list filled to its count with empty models, then the other appends in order.
// False with *error naming the clash or the full room.
bool BuildCommonImages(Bytes* models, Bytes* motions, std::vector<uint32_t>* modelList, std::string* error,
                       const std::vector<CommonAppend>& appends = {});

} // namespace zvkit::city
