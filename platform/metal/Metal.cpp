/*
 * Models a Metal device in ordinary memory: textures are byte vectors, shader text is only scanned
 * for entry points, and render calls are recorded instead of drawn. Work goes from a command queue
 * to a command buffer, then through encoders that must be ended before commit. Each queue has a
 * worker thread that takes buffers in the order they were enqueued, performs their blits, presents
 * their drawables and calls their handlers. Misuse of buffers and encoders is mostly noted as text
 * on the buffer, which then finishes with Error status. The queue, its worker and its buffers
 * share one core object, so a buffer can outlive its queue.
 */
#include "platform/metal/Metal.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace zvp {

// ---------------------------------------------------------------- pixel formats

MTLPixelFormatInfo MTLGetPixelFormatInfo(MTLPixelFormat format) {
    // Callers test valid first: a format missing from the switch returns the info as constructed,
    // without valid being set here.
    MTLPixelFormatInfo i;
    auto plain = [&](uint32_t bytes) {
        i.valid = true;
        i.bytesPerBlock = bytes;
    };
    // The minimum applies to each direction separately. A 4 x 4 image in a PVRTC 4BPP format
    // covers one block, but is raised to 2 x 2 blocks and so takes 4 * 8 = 32 bytes.
    auto block = [&](uint32_t w, uint32_t h, uint32_t bytes, uint32_t minBlocks) {
        i.valid = true;
        i.compressed = true;
        i.blockWidth = w;
        i.blockHeight = h;
        i.bytesPerBlock = bytes;
        i.minBlocksX = i.minBlocksY = minBlocks;
    };
    switch (format) {
    case MTLPixelFormat::A8Unorm:
    case MTLPixelFormat::R8Unorm: plain(1); break;
    case MTLPixelFormat::B5G6R5Unorm:
    case MTLPixelFormat::ABGR4Unorm:
    case MTLPixelFormat::BGR5A1Unorm: plain(2); break;
    case MTLPixelFormat::RGBA8Unorm:
    case MTLPixelFormat::BGRA8Unorm: plain(4); break;
    case MTLPixelFormat::PVRTC_RGB_2BPP:
    case MTLPixelFormat::PVRTC_RGBA_2BPP: block(8, 4, 8, 2); break;
    case MTLPixelFormat::PVRTC_RGB_4BPP:
    case MTLPixelFormat::PVRTC_RGBA_4BPP: block(4, 4, 8, 2); break;
    case MTLPixelFormat::EAC_R11Unorm:
    case MTLPixelFormat::ETC2_RGB8:
    case MTLPixelFormat::ETC2_RGB8A1: block(4, 4, 8, 1); break;
    case MTLPixelFormat::EAC_RG11Unorm:
    case MTLPixelFormat::EAC_RGBA8: block(4, 4, 16, 1); break;
    case MTLPixelFormat::Depth32Float:
        plain(4);
        i.depth = true;
        break;
    case MTLPixelFormat::Depth32Float_Stencil8:
        plain(8);
        i.depth = i.stencil = true;
        break;
    default: break;
    }
    return i;
}

namespace {

// Rounds up so that a partly covered block is counted whole: 10 pixels with blocks 4 wide give (10
// + 3) / 4 = 3 blocks.
uint64_t blocksAcross(const MTLPixelFormatInfo& f, uint64_t pixels) {
    return std::max<uint64_t>((pixels + f.blockWidth - 1) / f.blockWidth, f.minBlocksX);
}
uint64_t blocksDown(const MTLPixelFormatInfo& f, uint64_t pixels) {
    return std::max<uint64_t>((pixels + f.blockHeight - 1) / f.blockHeight, f.minBlocksY);
}

} // namespace

// Gives the size of one tightly packed level, with no padding between rows. For ETC2_RGB8 at 10 x
// 6 that is 3 blocks across, 2 down and 8 bytes each, so 48 bytes. An unknown format gives 0,
// which leaves the texture constructor with empty levels.
size_t MTLBytesForLevel(MTLPixelFormat format, uint32_t width, uint32_t height) {
    MTLPixelFormatInfo f = MTLGetPixelFormatInfo(format);
    if (!f.valid) return 0;
    return blocksAcross(f, width) * blocksDown(f, height) * f.bytesPerBlock;
}

// ---------------------------------------------------------------- textures

MTLTextureDescriptor MTLTextureDescriptor::texture2D(MTLPixelFormat format, uint64_t width, uint64_t height,
                                                     bool mipmapped) {
    MTLTextureDescriptor d;
    d.pixelFormat = format;
    d.width = width;
    d.height = height;
    if (mipmapped) {
        // Counts the halvings of the longer side down to 1, plus the base level. A 256 x 64
        // texture takes 8 halvings and gets 9 levels; its shorter side stays at 1 once it gets
        // there.
        uint64_t m = std::max(width, height), levels = 1;
        while (m > 1) m >>= 1, ++levels;
        d.mipmapLevelCount = levels;
    }
    return d;
}

MTLTextureDescriptor MTLTextureDescriptor::textureCube(MTLPixelFormat format, uint64_t size, bool mipmapped) {
    MTLTextureDescriptor d = texture2D(format, size, size, mipmapped);
    d.textureType = MTLTextureType::TypeCube;
    return d;
}

MTLTexture::MTLTexture(const MTLTextureDescriptor& descriptor) : _desc(descriptor) {
    // Corrected before anything is sized, because the count is also the stride into _storage.
    // Levels lie slice by slice at slice * count + level, so with 9 levels, slice 2, level 3 is
    // entry 21. All accessors use this same formula.
    if (_desc.mipmapLevelCount == 0) _desc.mipmapLevelCount = 1;
    for (uint64_t s = 0; s < sliceCount(); ++s)
        for (uint64_t l = 0; l < _desc.mipmapLevelCount; ++l)
            _storage.emplace_back(
                MTLBytesForLevel(_desc.pixelFormat, uint32_t(levelWidth(l)), uint32_t(levelHeight(l))));
}

uint64_t MTLTexture::levelWidth(uint64_t level) const {
    // Shifting a 64-bit value by 64 or more is undefined in C++, hence the separate case. Below
    // that the result is kept at 1 or more: a width of 5 gives 5, 2, 1, 1 and so on.
    return level >= 64 ? 1 : std::max<uint64_t>(_desc.width >> level, 1);
}
uint64_t MTLTexture::levelHeight(uint64_t level) const {
    return level >= 64 ? 1 : std::max<uint64_t>(_desc.height >> level, 1);
}

const std::vector<uint8_t>& MTLTexture::levelBytes(uint64_t level, uint64_t slice) const {
    // The function returns a reference, so a bad level or slice needs an empty vector that
    // outlives the call.
    static const std::vector<uint8_t> none;
    if (level >= _desc.mipmapLevelCount || slice >= sliceCount()) return none;
    return _storage[slice * _desc.mipmapLevelCount + level];
}

std::vector<uint8_t>& MTLTexture::mutableLevelBytes(uint64_t level, uint64_t slice) {
    static std::vector<uint8_t> none;
    if (level >= _desc.mipmapLevelCount || slice >= sliceCount()) {
        // Emptied on each bad request, so bytes stored through an earlier one do not show up
        // again.
        none.clear();
        return none;
    }
    return _storage[slice * _desc.mipmapLevelCount + level];
}

// Decides whether a region can be copied as whole blocks of one existing level; replaceRegion and
// getBytes both rely on it before they compute offsets. Empty regions are refused, as are those
// with a z origin or a depth other than 1.
bool MTLTexture::regionFits(const MTLRegion& r, uint64_t level, uint64_t slice) const {
    MTLPixelFormatInfo f = MTLGetPixelFormatInfo(_desc.pixelFormat);
    if (!f.valid || level >= _desc.mipmapLevelCount || slice >= sliceCount()) return false;
    uint64_t w = levelWidth(level), h = levelHeight(level);
    if (r.origin.z != 0 || r.size.depth != 1 || r.size.width == 0 || r.size.height == 0) return false;
    // The origin is compared first so that w - r.origin.x cannot wrap, and the subtraction avoids
    // an overflow that origin + size could have. With w = 8, an origin of 6 and a width of 4 fail
    // because 4 > 2.
    if (r.origin.x > w || r.size.width > w - r.origin.x || r.origin.y > h || r.size.height > h - r.origin.y)
        return false;
    if (f.compressed) {
        // Whole blocks only, except where the region reaches the level's edge.
        if (r.origin.x % f.blockWidth || r.origin.y % f.blockHeight) return false;
        // On a level 10 pixels wide with blocks 4 wide, a region from 8 with width 2 passes
        // because it ends at 10. A region from 4 with width 2 fails, since it would cut a block in
        // half.
        if ((r.size.width % f.blockWidth && r.origin.x + r.size.width != w) ||
            (r.size.height % f.blockHeight && r.origin.y + r.size.height != h))
            return false;
    }
    return true;
}

namespace {

// Copies a region of block rows between a tight level store and caller memory.
template <typename Fn>
void forEachBlockRow(const MTLPixelFormatInfo& f, uint64_t levelWidth, const MTLRegion& r, Fn fn) {
    // Calls fn with the row number, the byte offset in the level and the bytes to copy. For
    // ETC2_RGB8 on a level 16 wide, the pitch is 4 * 8 = 32. A region at (4, 8) of size 8 x 4 has
    // bx = 1, by = 2, rowBytes = 16 and one row, at offset 2 * 32 + 8 = 72. The region must have
    // passed regionFits.
    uint64_t pitch = blocksAcross(f, levelWidth) * f.bytesPerBlock;
    uint64_t bx = r.origin.x / f.blockWidth, by = r.origin.y / f.blockHeight;
    uint64_t rowBytes = ((r.size.width + f.blockWidth - 1) / f.blockWidth) * f.bytesPerBlock;
    uint64_t rows = (r.size.height + f.blockHeight - 1) / f.blockHeight;
    for (uint64_t row = 0; row < rows; ++row) fn(row, (by + row) * pitch + bx * f.bytesPerBlock, rowBytes);
}

} // namespace

// Writes caller memory into one level, or returns false and changes nothing. Private storage is
// refused, as the CPU has no access to it in Metal. The last parameter is ignored, since only a
// single 2D slice is written per call.
bool MTLTexture::replaceRegion(const MTLRegion& region, uint64_t level, uint64_t slice, const void* bytes,
                               uint64_t bytesPerRow, uint64_t) {
    if (!bytes || (_desc.resourceOptions & MTLResourceStorageModePrivate) || !regionFits(region, level, slice))
        return false;
    MTLPixelFormatInfo f = MTLGetPixelFormatInfo(_desc.pixelFormat);
    std::vector<uint8_t>& store = _storage[slice * _desc.mipmapLevelCount + level];
    const uint8_t* src = static_cast<const uint8_t*>(bytes);
    forEachBlockRow(f, levelWidth(level), region, [&](uint64_t row, uint64_t at, uint64_t n) {
        // A row here is a row of blocks, so for a format with blocks 4 high bytesPerRow spans four
        // pixel rows. Zero means that the source is tightly packed.
        uint64_t pitch = bytesPerRow ? bytesPerRow : n;
        // mutableLevelBytes hands out the vector itself, so its size may no longer match the
        // level; a row that would run past its end is left out.
        if (at + n <= store.size()) std::memcpy(store.data() + at, src + row * pitch, n);
    });
    return true;
}

// The reverse of replaceRegion, with the same meaning for bytesPerRow. It also refuses
// frame-buffer-only textures, which is what drawables are by default, so setFramebufferOnly(false)
// on the layer has to come before nextDrawable if the pixels are to be read.
bool MTLTexture::getBytes(void* out, uint64_t bytesPerRow, const MTLRegion& region, uint64_t level,
                          uint64_t slice) const {
    if (!out || _framebufferOnly || (_desc.resourceOptions & MTLResourceStorageModePrivate) ||
        !regionFits(region, level, slice))
        return false;
    MTLPixelFormatInfo f = MTLGetPixelFormatInfo(_desc.pixelFormat);
    const std::vector<uint8_t>& store = _storage[slice * _desc.mipmapLevelCount + level];
    uint8_t* dst = static_cast<uint8_t*>(out);
    forEachBlockRow(f, levelWidth(level), region, [&](uint64_t row, uint64_t at, uint64_t n) {
        uint64_t pitch = bytesPerRow ? bytesPerRow : n;
        if (at + n <= store.size()) std::memcpy(dst + row * pitch, store.data() + at, n);
    });
    return true;
}

namespace {

// Field widths of the packed 16-bit formats, from the least significant bit; averaging
// field by field does not depend on which field is which colour.
std::vector<int> packedFields(MTLPixelFormat format) {
    switch (format) {
    case MTLPixelFormat::B5G6R5Unorm: return {5, 6, 5};
    case MTLPixelFormat::ABGR4Unorm: return {4, 4, 4, 4};
    case MTLPixelFormat::BGR5A1Unorm: return {1, 5, 5, 5};
    default: return {};
    }
}

// A 2 x 2 box filter from one level to the next, edge texels repeated on odd sizes.
bool downsample(MTLTexture& t, uint64_t slice, uint64_t level) {
    // Level must be at least 1, and the level before it must already hold its final bytes, because
    // the result is computed from that level alone.
    MTLPixelFormatInfo f = MTLGetPixelFormatInfo(t.pixelFormat());
    const std::vector<uint8_t>& src = t.levelBytes(level - 1, slice);
    std::vector<uint8_t>& dst = t.mutableLevelBytes(level, slice);
    uint64_t sw = t.levelWidth(level - 1), sh = t.levelHeight(level - 1);
    uint64_t dw = t.levelWidth(level), dh = t.levelHeight(level);
    uint32_t bpp = f.bytesPerBlock;
    std::vector<int> fields = packedFields(t.pixelFormat());
    // Compressed blocks and depth values cannot be averaged byte by byte. Two-byte formats need
    // their field widths, because a plain byte average would mix bits of neighbouring fields.
    if (f.compressed || f.depth || (bpp == 2 && fields.empty())) return false;
    for (uint64_t y = 0; y < dh; ++y) {
        for (uint64_t x = 0; x < dw; ++x) {
            // The clamp takes effect when a side is already 1: with sw = 1 both entries are column
            // 0, so that column counts twice. With sw = 5, dw is 2 and the columns read are 0 to
            // 3.
            uint64_t xs[2] = {std::min(2 * x, sw - 1), std::min(2 * x + 1, sw - 1)};
            uint64_t ys[2] = {std::min(2 * y, sh - 1), std::min(2 * y + 1, sh - 1)};
            uint8_t* out = dst.data() + (y * dw + x) * bpp;
            if (bpp == 2) {
                uint32_t result = 0;
                int shift = 0;
                // Each field is cut out, averaged and put back at its own shift. For a 5-bit field
                // with the values 31, 31, 0 and 0 the sum is 62, and (62 + 2) / 4 = 16. Four times
                // 31 gives 126 / 4 = 31, so a result cannot spill into the next field.
                for (int width : fields) {
                    uint32_t mask = (1u << width) - 1, sum = 0;
                    for (uint64_t yy : ys)
                        for (uint64_t xx : xs) {
                            const uint8_t* p = src.data() + (yy * sw + xx) * 2;
                            sum += ((uint32_t(p[0]) | uint32_t(p[1]) << 8) >> shift) & mask;
                        }
                    result |= ((sum + 2) / 4) << shift;
                    shift += width;
                }
                // Written low byte first, matching the way the source texels were put together
                // above.
                out[0] = uint8_t(result);
                out[1] = uint8_t(result >> 8);
                continue;
            }
            for (uint32_t c = 0; c < bpp; ++c) {
                uint32_t sum = 0;
                for (uint64_t yy : ys)
                    for (uint64_t xx : xs) sum += src[(yy * sw + xx) * bpp + c];
                // Adding 2 rounds to the nearest value: 10, 11, 11 and 11 sum to 43, and 45 / 4 =
                // 11. Four times 255 gives 1022 / 4 = 255, so the cast loses nothing.
                out[c] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- libraries

namespace {

bool isIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Finds the entry points of shading-language text and checks that its brackets balance,
// skipping comments, strings and preprocessor lines.
bool scanLibrary(const std::string& s, std::vector<std::pair<std::string, MTLFunctionType>>& out, std::string* error) {
    // Holds the closing bracket expected for each one still open, innermost last. An empty stack
    // therefore means file scope, the one place where entry points are looked for.
    std::vector<char> stack;
    std::vector<std::string> pending; // identifiers since the last qualifier at depth 0
    // Zero stands for no qualifier; otherwise it is the function type of the last qualifier seen
    // at file scope.
    int qualifier = 0;
    size_t i = 0, n = s.size();
    bool lineStart = true;
    while (i < n) {
        char c = s[i];
        if (c == '\n') {
            lineStart = true;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        // Leading blanks leave lineStart set, so an indented directive is recognised too. A
        // backslash skips the character after it, so a directive continued over a line break is
        // skipped as a whole and brackets in macros do not upset the balance.
        if (lineStart && c == '#') {
            while (i < n && s[i] != '\n') i += (s[i] == '\\' && i + 1 < n) ? 2 : 1;
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t end = s.find("*/", i + 2);
            if (end == std::string::npos) {
                if (error) *error = "unterminated comment";
                return false;
            }
            i = end + 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal. The step of two may carry j past n, which is why the test below is j >= n.
            size_t j = i + 1;
            while (j < n && s[j] != c) j += (s[j] == '\\') ? 2 : 1;
            if (j >= n) {
                if (error) *error = "unterminated literal";
                return false;
            }
            i = j + 1;
            continue;
        }
        if (isIdentChar(c)) {
            size_t j = i;
            while (j < n && isIdentChar(s[j])) ++j;
            std::string word = s.substr(i, j - i);
            // Words inside brackets are passed over, so parameter names, attributes and function
            // bodies can neither start an entry point nor become its name.
            if (stack.empty()) {
                if (word == "vertex")
                    qualifier = int(MTLFunctionType::Vertex), pending.clear();
                else if (word == "fragment")
                    qualifier = int(MTLFunctionType::Fragment), pending.clear();
                else if (word == "kernel")
                    qualifier = int(MTLFunctionType::Kernel), pending.clear();
                else if (qualifier)
                    pending.push_back(word);
            }
            i = j;
            continue;
        }
        if (c == '(' || c == '{' || c == '[') {
            // The name is the last word before the parenthesis. In "vertex VOut vmain(" pending
            // holds VOut and vmain, so vmain is recorded as a vertex function. Clearing the
            // qualifier then stops later parentheses from adding a second entry.
            if (c == '(' && stack.empty() && qualifier && !pending.empty()) {
                out.emplace_back(pending.back(), MTLFunctionType(qualifier));
                qualifier = 0;
            }
            stack.push_back(c == '(' ? ')' : c == '{' ? '}' : ']');
        } else if (c == ')' || c == '}' || c == ']') {
            // The top of the stack must be exactly this bracket, so "(]" is refused even though
            // the counts of opening and closing brackets agree.
            if (stack.empty() || stack.back() != c) {
                if (error) *error = std::string("unbalanced '") + c + "' at offset " + std::to_string(i);
                return false;
            }
            stack.pop_back();
        } else if (c == ';' && stack.empty()) {
            // A declaration that ends without a parameter list drops its qualifier, so it cannot
            // attach to the next function.
            qualifier = 0;
        }
        ++i;
    }
    if (!stack.empty()) {
        if (error) *error = std::string("missing '") + stack.back() + "' at end of source";
        return false;
    }
    // Balanced text without an entry point is still a failure, so a library that
    // newLibraryWithSource returns has at least one function.
    if (out.empty()) {
        if (error) *error = "no vertex, fragment or kernel function in source";
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> MTLLibrary::functionNames() const {
    std::vector<std::string> names;
    for (auto& f : _functions) names.push_back(f.first);
    return names;
}

// Makes a new function object on each call and returns null for an unknown name. If the text has
// both a prototype and a definition, the name is listed twice and the first entry is used.
std::shared_ptr<MTLFunction> MTLLibrary::newFunctionWithName(const std::string& name) const {
    for (auto& f : _functions)
        if (f.first == name) return std::make_shared<MTLFunction>(f.first, f.second, _source);
    return nullptr;
}

// ---------------------------------------------------------------- layer

struct CAMetalLayer::State {
    // Guards all the fields below, and also the _presented flag of drawables whose layer is alive.
    // The application asks for drawables while a queue's worker presents them, so both sides need
    // it.
    mutable std::mutex mutex;
    double width = 0, height = 0;
    bool framebufferOnly = true;
    uint64_t nextId = 1;
    uint64_t presented = 0;
    // Keeps the latest presented drawable, and with it its texture, alive. The drawable points
    // back to the layer weakly, so the two do not form a cycle.
    std::shared_ptr<CAMetalDrawable> last;
};

std::shared_ptr<CAMetalLayer::State> CAMetalLayer::makeState() { return std::make_shared<State>(); }

double CAMetalLayer::drawableWidth() const {
    std::lock_guard<std::mutex> l(_state->mutex);
    return _state->width;
}
double CAMetalLayer::drawableHeight() const {
    std::lock_guard<std::mutex> l(_state->mutex);
    return _state->height;
}
void CAMetalLayer::setDrawableSize(double width, double height) {
    std::lock_guard<std::mutex> l(_state->mutex);
    _state->width = width;
    _state->height = height;
}
bool CAMetalLayer::framebufferOnly() const {
    std::lock_guard<std::mutex> l(_state->mutex);
    return _state->framebufferOnly;
}
void CAMetalLayer::setFramebufferOnly(bool only) {
    std::lock_guard<std::mutex> l(_state->mutex);
    _state->framebufferOnly = only;
}

std::shared_ptr<CAMetalDrawable> CAMetalLayer::nextDrawable() {
    double w, h;
    bool fbOnly;
    uint64_t id;
    {
        std::lock_guard<std::mutex> l(_state->mutex);
        // Taken in one locked step so that width and height belong to the same setDrawableSize
        // call. The texture is then built without the lock. An id is used up even when the size is
        // refused below.
        w = _state->width, h = _state->height, fbOnly = _state->framebufferOnly, id = _state->nextId++;
    }
    // Written as a negated test so that NaN is refused as well, since every comparison with NaN is
    // false. Sizes are cut down to whole pixels: 1023.9 becomes 1023, while 0.5 is refused.
    if (!(w >= 1 && h >= 1) || w > 16384 || h > 16384) return nullptr;
    MTLTextureDescriptor d = MTLTextureDescriptor::texture2D(_pixelFormat, uint64_t(w), uint64_t(h), false);
    d.usage = MTLTextureUsageRenderTarget;
    auto texture = std::make_shared<MTLTexture>(d);
    texture->setFramebufferOnly(fbOnly);
    auto drawable = std::make_shared<CAMetalDrawable>(texture, id);
    // Used by run to find the layer to present to. If the layer has been destroyed by then, the
    // drawable is skipped.
    drawable->_layer = weak_from_this();
    return drawable;
}

uint64_t CAMetalLayer::presentedCount() const {
    std::lock_guard<std::mutex> l(_state->mutex);
    return _state->presented;
}
std::shared_ptr<CAMetalDrawable> CAMetalLayer::lastPresented() const {
    std::lock_guard<std::mutex> l(_state->mutex);
    return _state->last;
}
void CAMetalLayer::markPresented(const std::shared_ptr<CAMetalDrawable>& drawable) {
    std::lock_guard<std::mutex> l(_state->mutex);
    drawable->_presented = true;
    ++_state->presented;
    _state->last = drawable;
}

// markPresented writes the flag under the layer's mutex, so it is read under the same mutex while
// the layer lives. run holds the layer during markPresented, so once the weak pointer has expired
// no writer is left and the flag can be read directly.
bool CAMetalDrawable::isPresented() const {
    auto layer = _layer.lock();
    if (!layer) return _presented;
    std::lock_guard<std::mutex> l(layer->_state->mutex);
    return _presented;
}

// ---------------------------------------------------------------- queue core

namespace {

// Shared by the queue, its worker and its buffers. Where both locks are needed, this mutex is
// taken first and the buffer's second, as when the worker asks the front buffer for its status.
// Taking this mutex while holding a buffer's own would reverse that order and could deadlock.
struct QueueCore {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<MTLCommandBuffer>> enqueued;
    // Zero stops the worker from starting further buffers, and a positive number is how many it
    // may still run before it stops again.
    long budget = -1; // -1: no hold
    bool stopping = false;
    // Turns false when the worker leaves its loop; from then on commit has to run buffers itself.
    bool running = true;
    std::thread thread;
};

} // namespace

// Everything here is guarded by its mutex. Encoders are held strongly, while they refer to their
// buffer weakly, so neither keeps the other alive in a loop. Render encoders are all kept for
// later inspection; only the newest blit encoder is, since its operations already sit in blitOps.
struct MTLCommandBuffer::State {
    mutable std::mutex mutex;
    std::condition_variable done;
    MTLCommandBufferStatus status = MTLCommandBufferStatus::NotEnqueued;
    std::vector<std::string> errors;
    std::vector<Handler> handlers;
    std::vector<std::shared_ptr<CAMetalDrawable>> drawables;
    std::vector<std::shared_ptr<MTLRenderCommandEncoder>> renderEncoders;
    std::shared_ptr<MTLBlitCommandEncoder> blit;
    std::vector<std::function<void(MTLCommandBuffer&)>> blitOps;
};

MTLCommandBuffer::MTLCommandBuffer(std::shared_ptr<void> queueCore)
    : _queueCore(std::move(queueCore)), _s(std::make_unique<State>()) {}
// Defined here because destroying the unique_ptr needs the complete State type.
MTLCommandBuffer::~MTLCommandBuffer() = default;

MTLCommandBufferStatus MTLCommandBuffer::status() const {
    std::lock_guard<std::mutex> l(_s->mutex);
    return _s->status;
}

std::vector<std::string> MTLCommandBuffer::errors() const {
    std::lock_guard<std::mutex> l(_s->mutex);
    return _s->errors;
}

// Takes the buffer's mutex, so code that already holds it must push to errors directly. An entry
// added before run settles the status makes the buffer end as Error.
void MTLCommandBuffer::noteError(const std::string& error) {
    std::lock_guard<std::mutex> l(_s->mutex);
    _s->errors.push_back(error);
}

// Checks that a new encoder may start and notes the reason if not. Looking at the newest encoder
// of each kind is enough, because a new one is refused while the previous one is open. The
// comparison relies on the status values being ordered by progress.
bool MTLCommandBuffer::canEncode(const char* what) {
    std::lock_guard<std::mutex> l(_s->mutex);
    if (_s->status >= MTLCommandBufferStatus::Committed) {
        _s->errors.push_back(std::string(what) + " after commit");
        return false;
    }
    bool open =
        (_s->blit && !_s->blit->isEnded()) || (!_s->renderEncoders.empty() && !_s->renderEncoders.back()->isEnded());
    if (open) {
        _s->errors.push_back(std::string(what) + " while another encoder is open");
        return false;
    }
    return true;
}

// Reserves the buffer's place in the queue, and does nothing if it already has one. If A is
// enqueued and B is then committed, B waits until A has been committed and run. The queue's shared
// pointer keeps the buffer alive meanwhile.
void MTLCommandBuffer::enqueue() {
    auto core = std::static_pointer_cast<QueueCore>(_queueCore);
    {
        std::lock_guard<std::mutex> l(_s->mutex);
        if (_s->status != MTLCommandBufferStatus::NotEnqueued) return;
        _s->status = MTLCommandBufferStatus::Enqueued;
    }
    // The buffer's mutex was released first, which keeps to the lock order of the worker.
    std::lock_guard<std::mutex> l(core->mutex);
    core->enqueued.push_back(shared_from_this());
}

void MTLCommandBuffer::commit() {
    // Has no effect if the buffer was enqueued earlier, so it keeps the place it was given then.
    enqueue();
    auto core = std::static_pointer_cast<QueueCore>(_queueCore);
    {
        std::lock_guard<std::mutex> l(_s->mutex);
        if (_s->status >= MTLCommandBufferStatus::Committed) {
            _s->errors.push_back("commit of a buffer already committed");
            return;
        }
        bool open = (_s->blit && !_s->blit->isEnded()) ||
                    (!_s->renderEncoders.empty() && !_s->renderEncoders.back()->isEnded());
        // The commit still goes through, so waiters and handlers are served, but the buffer will
        // end as Error.
        if (open) _s->errors.push_back("commit with an encoder still open");
        _s->status = MTLCommandBufferStatus::Committed;
    }
    bool inline_run = false;
    {
        // This lock also prevents a lost wake-up. The status changed under the buffer's mutex,
        // while the worker tests it holding the core's. Passing through the core's mutex here
        // means that the worker has either seen Committed or is already waiting when notify_all is
        // called.
        std::lock_guard<std::mutex> l(core->mutex);
        inline_run = !core->running;
    }
    if (inline_run) {
        // The queue is gone: nothing else can run the buffer.
        {
            std::lock_guard<std::mutex> l(core->mutex);
            // enqueue put the buffer in the list even though no worker is left to take it out.
            // Removing it keeps it from being counted as pending; run then does its work, handlers
            // included, on the calling thread.
            auto it = std::find(core->enqueued.begin(), core->enqueued.end(), shared_from_this());
            if (it != core->enqueued.end()) core->enqueued.erase(it);
        }
        run();
        return;
    }
    core->cv.notify_all();
}

void MTLCommandBuffer::addCompletedHandler(Handler handler) {
    // The worker may take the handler list at any time after commit, so a late handler could be
    // missed; it is refused and noted instead.
    std::lock_guard<std::mutex> l(_s->mutex);
    if (_s->status >= MTLCommandBufferStatus::Committed) {
        _s->errors.push_back("completion handler added after commit");
        return;
    }
    _s->handlers.push_back(std::move(handler));
}

// Only remembers the drawable; run presents it after the blits. A null drawable is ignored without
// an error.
void MTLCommandBuffer::presentDrawable(const std::shared_ptr<CAMetalDrawable>& drawable) {
    std::lock_guard<std::mutex> l(_s->mutex);
    if (!drawable) return;
    if (_s->status >= MTLCommandBufferStatus::Committed) {
        _s->errors.push_back("present after commit");
        return;
    }
    _s->drawables.push_back(drawable);
}

void MTLCommandBuffer::waitUntilCompleted() {
    std::unique_lock<std::mutex> l(_s->mutex);
    // Waiting on a buffer that has not been committed could block forever, so it is noted as an
    // error and returns.
    if (_s->status < MTLCommandBufferStatus::Committed) {
        _s->errors.push_back("wait on a buffer that was never committed");
        return;
    }
    // Error also ends the wait, as it ranks above Completed. On a held queue this blocks until the
    // buffer is let through. From inside a completion handler it returns at once, because the
    // status is already final there.
    _s->done.wait(l, [&] { return _s->status >= MTLCommandBufferStatus::Completed; });
}

std::shared_ptr<MTLRenderCommandEncoder> MTLCommandBuffer::renderCommandEncoderWithDescriptor(
    const MTLRenderPassDescriptor& pass) {
    // canEncode takes and releases the mutex itself, so the lock below must come after it.
    if (!canEncode("render encoder")) return nullptr;
    std::shared_ptr<MTLRenderCommandEncoder> e(new MTLRenderCommandEncoder(weak_from_this(), pass));
    std::lock_guard<std::mutex> l(_s->mutex);
    _s->renderEncoders.push_back(e);
    return e;
}

std::shared_ptr<MTLBlitCommandEncoder> MTLCommandBuffer::blitCommandEncoder() {
    if (!canEncode("blit encoder")) return nullptr;
    std::shared_ptr<MTLBlitCommandEncoder> e(new MTLBlitCommandEncoder(weak_from_this()));
    std::lock_guard<std::mutex> l(_s->mutex);
    // Replacing an earlier encoder loses no work, because its copies were added to blitOps as they
    // were requested.
    _s->blit = e;
    return e;
}

std::vector<std::shared_ptr<MTLRenderCommandEncoder>> MTLCommandBuffer::renderEncoders() const {
    std::lock_guard<std::mutex> l(_s->mutex);
    return _s->renderEncoders;
}

std::vector<std::shared_ptr<CAMetalDrawable>> MTLCommandBuffer::presentedDrawables() const {
    std::lock_guard<std::mutex> l(_s->mutex);
    return _s->drawables;
}

// Carries out a committed buffer, on the worker or, once that has ended, inside commit. The order
// is fixed: blits, presents, final status, handlers, then waking the waiters. Recorded render
// calls are not executed.
void MTLCommandBuffer::run() {
    std::vector<std::function<void(MTLCommandBuffer&)>> ops;
    std::vector<std::shared_ptr<CAMetalDrawable>> drawables;
    {
        std::lock_guard<std::mutex> l(_s->mutex);
        _s->status = MTLCommandBufferStatus::Scheduled;
        // Operations are moved out so that they run without the lock, which noteError needs.
        // Drawables are copied instead, so presentedDrawables still answers afterwards.
        ops.swap(_s->blitOps);
        drawables = _s->drawables;
    }
    for (auto& op : ops) op(*this);
    for (auto& d : drawables)
        if (auto layer = d->_layer.lock()) layer->markPresented(d);
    std::vector<Handler> handlers;
    {
        std::lock_guard<std::mutex> l(_s->mutex);
        // Settled before the handlers run, so they can read the outcome. An error noted from a
        // handler is added to the list but no longer changes the status.
        _s->status = _s->errors.empty() ? MTLCommandBufferStatus::Completed : MTLCommandBufferStatus::Error;
        handlers.swap(_s->handlers);
    }
    // Called without the lock, so a handler may query its buffer. Moving the handlers out also
    // frees what they captured when run returns, even a pointer to this buffer.
    for (auto& h : handlers) h(*this);
    std::lock_guard<std::mutex> l(_s->mutex);
    _s->done.notify_all();
}

// ---------------------------------------------------------------- encoders

void MTLRenderCommandEncoder::record(MTLRecordedCall call) {
    auto owner = _owner.lock();
    if (_ended) {
        if (owner) owner->noteError(call.name + " after endEncoding");
        return;
    }
    if (owner && owner->status() >= MTLCommandBufferStatus::Committed) {
        owner->noteError(call.name + " after commit");
        return;
    }
    _calls.push_back(std::move(call));
}

void MTLRenderCommandEncoder::setRenderPipelineState(const std::shared_ptr<MTLRenderPipelineState>& state) {
    // The fields are the name, the numeric arguments, raw bytes and the object used. The shared
    // pointer keeps that object alive as long as the recorded call.
    record({"setRenderPipelineState", {}, {}, state});
}
void MTLRenderCommandEncoder::setViewport(const MTLViewport& v) {
    record({"setViewport", {v.originX, v.originY, v.width, v.height, v.znear, v.zfar}, {}, nullptr});
}
void MTLRenderCommandEncoder::setCullMode(MTLCullMode mode) { record({"setCullMode", {double(mode)}, {}, nullptr}); }
void MTLRenderCommandEncoder::setFrontFacingWinding(MTLWinding w) {
    record({"setFrontFacingWinding", {double(w)}, {}, nullptr});
}
void MTLRenderCommandEncoder::setVertexBuffer(const std::shared_ptr<MTLBuffer>& buffer, uint64_t offset,
                                              uint64_t index) {
    // Integers are stored as doubles, which are exact up to 2^53. An offset of 256 with index 1 is
    // recorded as {256, 1}.
    record({"setVertexBuffer", {double(offset), double(index)}, {}, buffer});
}
void MTLRenderCommandEncoder::setVertexBytes(const void* bytes, uint64_t length, uint64_t index) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    // The bytes are copied, so the caller may reuse its memory at once. A null pointer gives an
    // empty copy, while the length argument is still recorded as passed.
    record({"setVertexBytes",
            {double(length), double(index)},
            b ? std::vector<uint8_t>(b, b + length) : std::vector<uint8_t>(),
            nullptr});
}
void MTLRenderCommandEncoder::setFragmentBytes(const void* bytes, uint64_t length, uint64_t index) {
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    record({"setFragmentBytes",
            {double(length), double(index)},
            b ? std::vector<uint8_t>(b, b + length) : std::vector<uint8_t>(),
            nullptr});
}
void MTLRenderCommandEncoder::setVertexTexture(const std::shared_ptr<MTLTexture>& t, uint64_t index) {
    record({"setVertexTexture", {double(index)}, {}, t});
}
void MTLRenderCommandEncoder::setFragmentTexture(const std::shared_ptr<MTLTexture>& t, uint64_t index) {
    record({"setFragmentTexture", {double(index)}, {}, t});
}
void MTLRenderCommandEncoder::setVertexSamplerState(const std::shared_ptr<MTLSamplerState>& s, uint64_t index) {
    record({"setVertexSamplerState", {double(index)}, {}, s});
}
void MTLRenderCommandEncoder::setFragmentSamplerState(const std::shared_ptr<MTLSamplerState>& s, uint64_t index) {
    record({"setFragmentSamplerState", {double(index)}, {}, s});
}
void MTLRenderCommandEncoder::setDepthStencilState(const std::shared_ptr<MTLDepthStencilState>& s) {
    record({"setDepthStencilState", {}, {}, s});
}
void MTLRenderCommandEncoder::setStencilReferenceValues(uint32_t front, uint32_t back) {
    record({"setStencilReferenceValues", {double(front), double(back)}, {}, nullptr});
}
void MTLRenderCommandEncoder::setScissorRect(const MTLScissorRect& r) {
    record({"setScissorRect", {double(r.x), double(r.y), double(r.width), double(r.height)}, {}, nullptr});
}
void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType type, uint64_t start, uint64_t count) {
    record({"drawPrimitives", {double(type), double(start), double(count)}, {}, nullptr});
}
void MTLRenderCommandEncoder::drawIndexedPrimitives(MTLPrimitiveType type, uint64_t indexCount, MTLIndexType indexType,
                                                    const std::shared_ptr<MTLBuffer>& indexBuffer, uint64_t offset) {
    // Caught before record, so this error is noted whether or not the encoder has ended, and no
    // call is stored.
    if (!indexBuffer) {
        if (auto owner = _owner.lock()) owner->noteError("drawIndexedPrimitives without an index buffer");
        return;
    }
    record({"drawIndexedPrimitives",
            {double(type), double(indexCount), double(indexType), double(offset)},
            {},
            indexBuffer});
}
void MTLRenderCommandEncoder::endEncoding() {
    if (_ended) {
        if (auto owner = _owner.lock()) owner->noteError("endEncoding twice");
        return;
    }
    // canEncode and commit read this flag, so a further encoder is refused until it is set.
    _ended = true;
}

void MTLBlitCommandEncoder::copyFromTexture(const std::shared_ptr<MTLTexture>& source, uint64_t sourceSlice,
                                            uint64_t sourceLevel, MTLOrigin sourceOrigin, MTLSize sourceSize,
                                            const std::shared_ptr<MTLTexture>& destination, uint64_t destinationSlice,
                                            uint64_t destinationLevel, MTLOrigin destinationOrigin) {
    // The arguments are checked now, but the copy happens later in run. Regions are checked only
    // then, and the textures are read as they are at that time.
    auto owner = _owner.lock();
    if (!owner) return;
    if (_ended) return owner->noteError("copyFromTexture after endEncoding");
    if (!source || !destination) return owner->noteError("copyFromTexture without a texture");
    if (source->isFramebufferOnly()) return owner->noteError("copyFromTexture from a frame-buffer-only texture");
    if (source->pixelFormat() != destination->pixelFormat())
        return owner->noteError("copyFromTexture between different pixel formats");
    MTLRegion from{sourceOrigin, sourceSize}, to{destinationOrigin, sourceSize};
    std::lock_guard<std::mutex> l(owner->_s->mutex);
    // The shared pointers are captured by value, so both textures live until the copy is done. The
    // buffer is passed in as cb rather than captured, as it would otherwise hold a reference to
    // itself through blitOps.
    owner->_s->blitOps.push_back([=](MTLCommandBuffer& cb) {
        MTLPixelFormatInfo f = MTLGetPixelFormatInfo(source->pixelFormat());
        MTLTexture& s = *source;
        MTLTexture& d = *destination;
        // The GPU copies regardless of storage mode: go through the raw level stores.
        MTLTextureDescriptor tmpDesc = MTLTextureDescriptor::texture2D(s.pixelFormat(), s.levelWidth(sourceLevel),
                                                                       s.levelHeight(sourceLevel), false);
        MTLTexture scratch(tmpDesc);
        // The scratch texture has the size of the chosen source level, so getBytes can check the
        // region against level 0.
        scratch.mutableLevelBytes(0) = s.levelBytes(sourceLevel, sourceSlice);
        // The same rounding as in forEachBlockRow, so tmp is exactly filled. A 10 x 6 area of
        // ETC2_RGB8 takes 3 * 8 = 24 bytes per row and 2 rows. Going through tmp also lets source
        // and destination be the same texture, as all reading ends before writing starts.
        uint64_t rowBytes = ((sourceSize.width + f.blockWidth - 1) / f.blockWidth) * f.bytesPerBlock;
        uint64_t rows = (sourceSize.height + f.blockHeight - 1) / f.blockHeight;
        std::vector<uint8_t> tmp(rowBytes * rows);
        if (!scratch.getBytes(tmp.data(), rowBytes, from, 0)) return cb.noteError("copyFromTexture: bad source region");
        MTLTextureDescriptor dd = d.descriptor();
        dd.mipmapLevelCount = 1;
        dd.width = d.levelWidth(destinationLevel);
        dd.height = d.levelHeight(destinationLevel);
        dd.textureType = MTLTextureType::Type2D;
        // The rest of the descriptor comes from the destination, which may be private;
        // replaceRegion would then refuse the write.
        dd.resourceOptions = MTLResourceStorageModeShared;
        MTLTexture dscratch(dd);
        // Filled with the current contents first, because the whole level is stored back below and
        // bytes outside the region have to survive.
        dscratch.mutableLevelBytes(0) = d.levelBytes(destinationLevel, destinationSlice);
        if (!dscratch.replaceRegion(to, 0, 0, tmp.data(), rowBytes))
            return cb.noteError("copyFromTexture: bad destination region");
        d.mutableLevelBytes(destinationLevel, destinationSlice) = dscratch.levelBytes(0);
    });
}

void MTLBlitCommandEncoder::generateMipmapsForTexture(const std::shared_ptr<MTLTexture>& texture) {
    auto owner = _owner.lock();
    if (!owner) return;
    if (_ended) return owner->noteError("generateMipmapsForTexture after endEncoding");
    if (!texture) return owner->noteError("generateMipmapsForTexture without a texture");
    std::lock_guard<std::mutex> l(owner->_s->mutex);
    owner->_s->blitOps.push_back([texture](MTLCommandBuffer& cb) {
        for (uint64_t s = 0; s < texture->sliceCount(); ++s)
            for (uint64_t level = 1; level < texture->mipmapLevelCount(); ++level)
                if (!downsample(*texture, s, level))
                    return cb.noteError("generateMipmapsForTexture: format cannot be filtered");
    });
}

void MTLBlitCommandEncoder::endEncoding() {
    if (_ended) {
        if (auto owner = _owner.lock()) owner->noteError("endEncoding twice");
        return;
    }
    _ended = true;
}

// ---------------------------------------------------------------- queue

void MTLCommandQueue::worker(std::shared_ptr<void> opaque) {
    auto core = std::static_pointer_cast<QueueCore>(opaque);
    std::unique_lock<std::mutex> l(core->mutex);
    for (;;) {
        // Only the front buffer is looked at, which keeps the order strict: an uncommitted one
        // holds back committed ones behind it. Stopping overrides both that and a hold, so the
        // list can be emptied.
        core->cv.wait(l, [&] {
            if (core->enqueued.empty()) return core->stopping;
            bool committed = core->enqueued.front()->status() >= MTLCommandBufferStatus::Committed;
            return (committed && core->budget != 0) || core->stopping;
        });
        // With an empty list the wait ends only when stopping, so the thread leaves after the
        // remaining buffers have been dealt with.
        if (core->enqueued.empty()) break;
        std::shared_ptr<MTLCommandBuffer> next = core->enqueued.front();
        core->enqueued.pop_front();
        // While stopping, an uncommitted buffer can get this far; it is taken off the list without
        // being run.
        bool committed = next->status() >= MTLCommandBufferStatus::Committed;
        // A count of 2 lets two buffers through and ends at 0, which holds the queue again. The
        // value -1 is left alone.
        if (core->budget > 0) --core->budget;
        // run calls handlers, which may commit further buffers or use the queue, and those calls
        // need this mutex.
        l.unlock();
        if (committed) next->run();
        // Released before locking again, since this may be the last reference and its destruction
        // can set off other destructors.
        next.reset();
        l.lock();
        // Wakes waitUntilIdle, whose condition depends on the list that has just become shorter.
        core->cv.notify_all();
    }
    // Set under the mutex, so commit sees either a working thread or none and picks its path
    // accordingly.
    core->running = false;
    core->cv.notify_all();
}

MTLCommandQueue::MTLCommandQueue() {
    auto core = std::make_shared<QueueCore>();
    // The thread gets the core and not the queue, so it does not keep the queue alive and can
    // finish after the queue has been destroyed.
    core->thread = std::thread(&MTLCommandQueue::worker, std::shared_ptr<void>(core));
    _core = core;
}

MTLCommandQueue::~MTLCommandQueue() {
    auto core = std::static_pointer_cast<QueueCore>(_core);
    {
        std::lock_guard<std::mutex> l(core->mutex);
        core->stopping = true;
        core->budget = -1;
    }
    core->cv.notify_all();
    // A completion handler may drop the last reference to the queue, and then this runs on the
    // worker itself. A thread cannot join itself, so it is detached and finishes with its own
    // share of the core. Otherwise the destructor blocks until the remaining committed buffers
    // have run.
    if (std::this_thread::get_id() == core->thread.get_id())
        core->thread.detach();
    else
        core->thread.join();
}

std::shared_ptr<MTLCommandBuffer> MTLCommandQueue::commandBuffer() {
    return std::shared_ptr<MTLCommandBuffer>(new MTLCommandBuffer(_core));
}

void MTLCommandQueue::holdCompletions() {
    auto core = std::static_pointer_cast<QueueCore>(_core);
    std::lock_guard<std::mutex> l(core->mutex);
    // Affects buffers not yet taken from the list; one that is already running completes.
    core->budget = 0;
}

void MTLCommandQueue::allowCompletions(size_t count) {
    auto core = std::static_pointer_cast<QueueCore>(_core);
    {
        std::lock_guard<std::mutex> l(core->mutex);
        // Adds to what is left, so 1 and then 2 allow three buffers. Without a hold it does
        // nothing: adding 2 to -1 would give 1 and turn a free queue into a limited one.
        if (core->budget >= 0) core->budget += long(count);
    }
    core->cv.notify_all();
}

void MTLCommandQueue::resumeCompletions() {
    auto core = std::static_pointer_cast<QueueCore>(_core);
    {
        std::lock_guard<std::mutex> l(core->mutex);
        core->budget = -1;
    }
    core->cv.notify_all();
}

size_t MTLCommandQueue::pendingCount() const {
    auto core = std::static_pointer_cast<QueueCore>(_core);
    std::lock_guard<std::mutex> l(core->mutex);
    // Counts buffers that are committed and still in the list; merely enqueued ones and the one
    // being run are left out.
    size_t n = 0;
    for (auto& b : core->enqueued)
        if (b->status() >= MTLCommandBufferStatus::Committed) ++n;
    return n;
}

void MTLCommandQueue::waitUntilIdle() const {
    auto core = std::static_pointer_cast<QueueCore>(_core);
    std::unique_lock<std::mutex> l(core->mutex);
    core->cv.wait(l, [&] {
        // Buffers that are only enqueued do not count, as they may never be committed. A committed
        // buffer behind one of them, or on a held queue, keeps the caller waiting.
        for (auto& b : core->enqueued)
            if (b->status() >= MTLCommandBufferStatus::Committed) return false;
        return true;
    });
}

// ---------------------------------------------------------------- device

std::shared_ptr<MTLDevice> MTLDevice::create(std::string name, std::vector<int> featureSets) {
    std::shared_ptr<MTLDevice> d(new MTLDevice());
    d->_name = std::move(name);
    d->_featureSets = std::move(featureSets);
    return d;
}

bool MTLDevice::supportsFeatureSet(int featureSet) const {
    return std::find(_featureSets.begin(), _featureSets.end(), featureSet) != _featureSets.end();
}

std::shared_ptr<MTLCommandQueue> MTLDevice::newCommandQueue() {
    return std::shared_ptr<MTLCommandQueue>(new MTLCommandQueue());
}

std::shared_ptr<MTLBuffer> MTLDevice::newBuffer(size_t length, uint32_t options) {
    // Accepts 1 byte up to and including 2^30 bytes, which is 1 GiB.
    if (length == 0 || length > (size_t(1) << 30)) return nullptr;
    return std::make_shared<MTLBuffer>(length, options);
}

std::shared_ptr<MTLTexture> MTLDevice::newTexture(const MTLTextureDescriptor& d) {
    // The limit of 16384 per side also keeps the 32-bit casts in the texture constructor exact.
    if (!MTLGetPixelFormatInfo(d.pixelFormat).valid || d.width == 0 || d.height == 0 || d.width > 16384 ||
        d.height > 16384)
        return nullptr;
    if (d.textureType == MTLTextureType::TypeCube && d.width != d.height) return nullptr;
    if (d.textureType != MTLTextureType::Type2D && d.textureType != MTLTextureType::TypeCube) return nullptr;
    // Counts accepted requests only. Drawable textures and the scratch textures of a blit are
    // built directly and do not show up here.
    ++_textures;
    return std::make_shared<MTLTexture>(d);
}

std::shared_ptr<MTLSamplerState> MTLDevice::newSamplerState(const MTLSamplerDescriptor& d) {
    return std::make_shared<MTLSamplerState>(d);
}

std::shared_ptr<MTLDepthStencilState> MTLDevice::newDepthStencilState(const MTLDepthStencilDescriptor& d) {
    return std::make_shared<MTLDepthStencilState>(d);
}

std::shared_ptr<MTLLibrary> MTLDevice::newLibraryWithSource(const std::string& source, std::string* error) {
    std::shared_ptr<MTLLibrary> lib(new MTLLibrary());
    lib->_source = source;
    // The scan may have added functions before it failed; they are discarded together with the
    // library. On failure the reason goes to error if the caller passed one.
    if (!scanLibrary(source, lib->_functions, error)) return nullptr;
    return lib;
}

namespace {

bool knownVertexFormat(MTLVertexFormat f) {
    switch (f) {
    case MTLVertexFormat::UChar4:
    case MTLVertexFormat::UChar4Normalized:
    case MTLVertexFormat::UShort2:
    case MTLVertexFormat::UShort4:
    case MTLVertexFormat::Float:
    case MTLVertexFormat::Float2:
    case MTLVertexFormat::Float3:
    case MTLVertexFormat::Float4:
    case MTLVertexFormat::Int:
    case MTLVertexFormat::Int2:
    case MTLVertexFormat::Int3:
    case MTLVertexFormat::Int4: return true;
    default: return false;
    }
}

} // namespace

// Checks the descriptor in a fixed order and reports the first problem found, so correcting one
// may reveal the next. A fragment function is optional, but if given it must be of the right type.
std::shared_ptr<MTLRenderPipelineState> MTLDevice::newRenderPipelineState(const MTLRenderPipelineDescriptor& d,
                                                                          std::string* error) {
    auto fail = [&](const std::string& text) -> std::shared_ptr<MTLRenderPipelineState> {
        if (error) *error = text;
        return nullptr;
    };
    if (!d.vertexFunction) return fail("vertex function is missing");
    if (d.vertexFunction->functionType() != MTLFunctionType::Vertex)
        return fail("function '" + d.vertexFunction->name() + "' is not a vertex function");
    if (d.fragmentFunction && d.fragmentFunction->functionType() != MTLFunctionType::Fragment)
        return fail("function '" + d.fragmentFunction->name() + "' is not a fragment function");
    for (size_t i = 0; i < d.colorAttachments.size(); ++i) {
        MTLPixelFormat pf = d.colorAttachments[i].pixelFormat;
        // An Invalid format marks an unused slot, whose write mask is not looked at either.
        if (pf == MTLPixelFormat::Invalid) continue;
        MTLPixelFormatInfo f = MTLGetPixelFormatInfo(pf);
        if (!f.valid || f.compressed || f.depth)
            return fail("colour attachment " + std::to_string(i) + " has pixel format " + std::to_string(uint32_t(pf)) +
                        ", which cannot be rendered to");
        // The mask has one bit for each of four channels, so 15 enables them all and anything
        // larger has unknown bits.
        if (d.colorAttachments[i].writeMask > 15)
            return fail("colour attachment " + std::to_string(i) + " has an invalid write mask");
    }
    if (d.depthAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        !MTLGetPixelFormatInfo(d.depthAttachmentPixelFormat).depth)
        return fail("depth attachment pixel format " + std::to_string(uint32_t(d.depthAttachmentPixelFormat)) +
                    " is not a depth format");
    if (d.stencilAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        !MTLGetPixelFormatInfo(d.stencilAttachmentPixelFormat).stencil)
        return fail("stencil attachment pixel format " + std::to_string(uint32_t(d.stencilAttachmentPixelFormat)) +
                    " is not a stencil format");
    // Catches pairs that pass both tests above, such as Depth32Float for depth with
    // Depth32Float_Stencil8 for stencil. Either attachment may still be used alone.
    if (d.depthAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        d.stencilAttachmentPixelFormat != MTLPixelFormat::Invalid &&
        d.depthAttachmentPixelFormat != d.stencilAttachmentPixelFormat)
        return fail("depth and stencil attachments must share one combined format");
    if (d.vertexDescriptor) {
        for (size_t i = 0; i < d.vertexDescriptor->attributes.size(); ++i) {
            const MTLVertexAttributeDescriptor& a = d.vertexDescriptor->attributes[i];
            if (a.format == MTLVertexFormat::Invalid) continue;
            if (!knownVertexFormat(a.format))
                return fail("vertex attribute " + std::to_string(i) + " has an invalid format");
            // The index is compared with the number of layouts before it is used to read one. With
            // a stride of 0, every vertex would read the same bytes.
            if (a.bufferIndex >= d.vertexDescriptor->layouts.size() ||
                d.vertexDescriptor->layouts[a.bufferIndex].stride == 0)
                return fail("vertex attribute " + std::to_string(i) + " reads a buffer layout with stride 0");
        }
    }
    // Reached only when all checks have passed, so refused descriptors are not counted.
    ++_pipelineStates;
    return std::make_shared<MTLRenderPipelineState>(d);
}

} // namespace zvp
