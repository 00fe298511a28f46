/*
 * Keeps the values a program is drawn with: one block of uniform bytes per stage, the textures
 * bound at each location, and a vertex layout. The public setters look at the location's stage and
 * pass on slot 0 for the vertex side, slot 1 for the fragment side, or both. Uniform data ends in
 * writeUniform, which copies it directly or first widens three-component values to Metal's padded
 * layout. Each TextureInfo owns one reference per texture it lists, and the state holds one on its
 * program.
 */
#include "framework/backend/ProgramState.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "framework/backend/Precondition.h"
#include "framework/backend/ProgramMTL.h"
#include "framework/backend/TextureMTL.h"
#include "framework/backend/VertexLayout.h"
#include "framework/netlib/Log.h"

namespace WyxExtension::Backend {

// Shared by all states and filled by the resolvers' own constructors, so it is in order of
// construction. The pointers are not owned.
std::vector<ProgramState::AutoBindingResolver*> ProgramState::_customAutoBindingResolvers;

// ---------------------------------------------------------------- texture info

TextureInfo::TextureInfo(const std::vector<uint32_t>& s, const std::vector<TextureBackend*>& t)
    : slots(s), textures(t) {
    retainTextures();
}

// Each copy takes its own references, so that copy and original can be destroyed in any order.
TextureInfo::TextureInfo(const TextureInfo& other) : slots(other.slots), textures(other.textures) { retainTextures(); }

TextureInfo::TextureInfo(TextureInfo&& other) noexcept
    : slots(std::move(other.slots)), textures(std::move(other.textures)) {
    // The references moved along with the list; leaving entries here would make the other object's
    // destructor release them again.
    other.textures.clear();
}

TextureInfo& TextureInfo::operator=(const TextureInfo& other) {
    if (this != &other) {
        std::vector<TextureBackend*> old = textures;
        slots = other.slots;
        textures = other.textures;
        // New textures are retained before the old ones are released. A texture in both lists with
        // a count of 1 goes to 2 and back to 1, where the reverse order would destroy it.
        retainTextures();
        for (TextureBackend* t : old)
            if (t) t->release();
    }
    return *this;
}

TextureInfo& TextureInfo::operator=(TextureInfo&& other) noexcept {
    if (this != &other) {
        // Releasing first cannot destroy an incoming texture, because the other object still holds
        // its reference to it.
        releaseTextures();
        slots = std::move(other.slots);
        textures = std::move(other.textures);
        other.textures.clear();
    }
    return *this;
}

TextureInfo::~TextureInfo() { releaseTextures(); }

// Null entries are allowed in the list and are skipped here and in releaseTextures.
void TextureInfo::retainTextures() {
    for (TextureBackend* t : textures)
        if (t) t->retain();
}

// Does not empty the list, so the caller must replace it or be in the destructor; otherwise the
// same references would be released twice.
void TextureInfo::releaseTextures() {
    for (TextureBackend* t : textures)
        if (t) t->release();
}

// ---------------------------------------------------------------- resolvers

ProgramState::AutoBindingResolver::AutoBindingResolver() { _customAutoBindingResolvers.push_back(this); }

// The entry has to go, or applyAutoBinding would call a destroyed object. Resolvers must not be
// created or destroyed from inside resolve, since that changes the list while it is being walked.
ProgramState::AutoBindingResolver::~AutoBindingResolver() {
    auto& list = _customAutoBindingResolvers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// ---------------------------------------------------------------- state

ProgramState::ProgramState() : _vertexLayout(std::make_shared<VertexLayout>()) {}

ProgramState::ProgramState(Program* program) : _vertexLayout(std::make_shared<VertexLayout>()) { init(program); }

// Meant to run once, on a state without a program, because it overwrites the program and buffer
// pointers without freeing earlier ones. A null program is accepted and leaves the setters without
// effect.
bool ProgramState::init(Program* program) {
    if (!program) return true;
    program->retain();
    _program = program;
    _vertexUniformBufferSize = program->getUniformBufferSize(ShaderStage::VERTEX);
    // The parentheses zero the block, so a uniform never set reads as 0. The extra byte gives even
    // a program without uniforms a real block and is not counted in the size.
    _vertexUniformBuffer = new (std::nothrow) char[_vertexUniformBufferSize + 1]();
    _fragmentUniformBufferSize = program->getUniformBufferSize(ShaderStage::FRAGMENT);
    _fragmentUniformBuffer = new (std::nothrow) char[_fragmentUniformBufferSize + 1]();
    // Keeps size and pointer in step: after a failed allocation no bytes are claimed.
    if (!_vertexUniformBuffer) _vertexUniformBufferSize = 0;
    if (!_fragmentUniformBuffer) _fragmentUniformBufferSize = 0;
    return true;
}

ProgramState::~ProgramState() {
    if (_program) _program->release();
    delete[] _vertexUniformBuffer;
    delete[] _fragmentUniformBuffer;
}

// The program and the vertex layout are shared with the original, while the uniform bytes are
// copied, so later setUniform calls on one do not show in the other. Callback uniforms and auto
// bindings are not carried over.
ProgramState* ProgramState::clone() const {
    ProgramState* cp = new (std::nothrow) ProgramState();
    if (!cp) return nullptr;
    cp->_program = _program;
    if (_program) _program->retain();
    if (_vertexUniformBuffer) {
        cp->_vertexUniformBuffer = new (std::nothrow) char[_vertexUniformBufferSize + 1]();
        if (cp->_vertexUniformBuffer) {
            // Set only once the block exists, so a clone that ran out of memory does not claim
            // bytes it lacks.
            cp->_vertexUniformBufferSize = _vertexUniformBufferSize;
            std::memcpy(cp->_vertexUniformBuffer, _vertexUniformBuffer, _vertexUniformBufferSize);
        }
    }
    if (_fragmentUniformBuffer) {
        cp->_fragmentUniformBuffer = new (std::nothrow) char[_fragmentUniformBufferSize + 1]();
        if (cp->_fragmentUniformBuffer) {
            cp->_fragmentUniformBufferSize = _fragmentUniformBufferSize;
            std::memcpy(cp->_fragmentUniformBuffer, _fragmentUniformBuffer, _fragmentUniformBufferSize);
        }
    }
    // Copying the map copies each TextureInfo, which retains its textures for the clone.
    cp->_vertexTextureInfos = _vertexTextureInfos;
    cp->_fragmentTextureInfos = _fragmentTextureInfos;
    cp->_vertexLayout = _vertexLayout;
    return cp;
}

UniformLocation ProgramState::getUniformLocation(const std::string& uniform) const {
    return _program ? _program->getUniformLocation(uniform) : UniformLocation();
}

UniformLocation ProgramState::getUniformLocation(Uniform name) const {
    return _program ? _program->getUniformLocation(name) : UniformLocation();
}

void ProgramState::setCallbackUniform(const UniformLocation& location, const UniformCallback& callback) {
    _callbackUniforms[location] = callback;
}

// A uniform used by both stages is written twice, once per buffer: locations 64 and 16 put the
// same bytes at offset 64 of the vertex block and offset 16 of the fragment block.
void ProgramState::setUniform(const UniformLocation& location, const void* data, std::size_t size) {
    switch (location.shaderStage) {
    case ShaderStage::VERTEX: setVertexUniform(location.location[0], data, size, 0); break;
    case ShaderStage::FRAGMENT: setFragmentUniform(location.location[1], data, size); break;
    case ShaderStage::VERTEX_AND_FRAGMENT:
        setVertexUniform(location.location[0], data, size, 0);
        setFragmentUniform(location.location[1], data, size);
        break;
    default: break;
    }
}

void ProgramState::setVertexUniform(int location, const void* data, std::size_t size, std::size_t) {
    writeUniform(ShaderStage::VERTEX, _vertexUniformBuffer, _vertexUniformBufferSize, location, data, size);
}

void ProgramState::setFragmentUniform(int location, const void* data, std::size_t size) {
    writeUniform(ShaderStage::FRAGMENT, _fragmentUniformBuffer, _fragmentUniformBufferSize, location, data, size);
}

// The location is a byte offset into the stage's buffer. A negative one means the stage lacks the
// uniform and is ignored without a report, unlike a size that does not fit: with a 128-byte
// buffer, 32 bytes at offset 112 are refused because only 16 remain.
void ProgramState::writeUniform(ShaderStage stage, char* buffer, std::size_t bufferSize, int location, const void* data,
                                std::size_t size) {
    if (location < 0 || !_program || !buffer || !data) return;
    UniformInfo info = _program->getActiveUniformInfo(stage, location);
    if (info.widensVec3) {
        convertAndCopyUniformData(info, data, size, buffer, bufferSize);
        return;
    }
    // A caller's size that passes the buffer's end is refused, not written.
    if (!BACKEND_REQUIRE(std::size_t(location) <= bufferSize && size <= bufferSize - std::size_t(location),
                         "location + size <= uniform buffer size"))
        return;
    std::memcpy(buffer + location, data, size);
}

// Callers pass three-component values tightly packed, but Metal pads them to four. The result is
// built in a zeroed scratch area and copied whole, so elements the caller left out become 0: for
// four vectors (64 bytes) and 24 bytes of input, elements 0 and 1 land at 0 and 16 and the rest is
// cleared.
void ProgramState::convertAndCopyUniformData(const UniformInfo& info, const void* srcData, std::size_t srcSize,
                                             char* buffer, std::size_t bufferSize) {
    // The offset is compared with the size before it is subtracted, so the unsigned difference
    // cannot wrap around.
    if (!BACKEND_REQUIRE(info.location >= 0 && std::size_t(info.location) <= bufferSize &&
                             info.byteSize <= bufferSize - std::size_t(info.location),
                         "location + byteSize <= uniform buffer size"))
        return;
    std::vector<unsigned char> scratch(info.byteSize, 0);
    const unsigned char* src = static_cast<const unsigned char*>(srcData);
    // A negative count would turn into a huge unsigned number, so it is raised to 0 first.
    std::size_t elements = std::size_t(std::max(info.elementCount, 0));
    // Each element is bounded by what the caller gave and by what the scratch area holds.
    auto copyElement = [&](std::size_t srcAt, std::size_t srcLen, std::size_t dstAt) {
        if (srcAt >= srcSize || dstAt >= scratch.size()) return false;
        // A partly supplied element is copied as far as it goes: with 14 bytes of input, the
        // vector starting at byte 12 gets 2 bytes and keeps zeros after them.
        std::size_t n = std::min({srcLen, srcSize - srcAt, scratch.size() - dstAt});
        std::memcpy(scratch.data() + dstAt, src + srcAt, n);
        return true;
    };
    switch (info.basicType) {
    case 0:
        if (info.isMatrix) {
            // A matrix has three columns of 12 bytes, each widened to 16, so it grows from 36 to
            // 48 bytes. Column 2 of element 1 moves from byte 60 to byte 80.
            for (std::size_t i = 0; i < elements && i * 36 < srcSize; ++i)
                for (std::size_t c = 0; c < 3; ++c)
                    if (!copyElement(i * 36 + c * 12, 12, i * 48 + c * 16)) break;
            break;
        }
        // Without the matrix flag the layout is the same as in case 1, 12 bytes widened to 16.
        [[fallthrough]];
    case 1:
        for (std::size_t i = 0; i < elements && i * 12 < srcSize; ++i)
            if (!copyElement(i * 12, 12, i * 16)) break;
        break;
    case 2:
        // Three single-byte components widened to 4 bytes: element 2 moves from byte 6 to byte 8.
        for (std::size_t i = 0; i < elements && i * 3 < srcSize; ++i)
            if (!copyElement(i * 3, 3, i * 4)) break;
        break;
    // Returns before the final copy, so an unsupported type leaves the uniform's old bytes in
    // place.
    default: BACKEND_REQUIRE(false, "false"); return;
    }
    std::memcpy(buffer + info.location, scratch.data(), scratch.size());
}

void ProgramState::setTexture(const UniformLocation& location, uint32_t slot, TextureBackend* texture) {
    switch (location.shaderStage) {
    case ShaderStage::VERTEX: setTexture(location.location[0], slot, texture, _vertexTextureInfos); break;
    case ShaderStage::FRAGMENT: setTexture(location.location[1], slot, texture, _fragmentTextureInfos); break;
    case ShaderStage::VERTEX_AND_FRAGMENT:
        setTexture(location.location[0], slot, texture, _vertexTextureInfos);
        setTexture(location.location[1], slot, texture, _fragmentTextureInfos);
        break;
    default: break;
    }
}

void ProgramState::setTexture(int location, uint32_t slot, TextureBackend* texture,
                              std::unordered_map<int, TextureInfo>& textureInfo) {
    if (location < 0) return;
    // Creates an empty entry the first time a location is used.
    TextureInfo& info = textureInfo[location];
    // Retained before the old textures are released, so that binding the same texture again cannot
    // destroy it in between.
    if (texture) texture->retain();
    info.releaseTextures();
    // Replaces whatever was bound here, including a whole array. A null texture still occupies its
    // slot.
    info.slots = {slot};
    info.textures = {texture};
}

void ProgramState::setTextureArray(const UniformLocation& location, const std::vector<uint32_t>& slots,
                                   const std::vector<TextureBackend*>& textures) {
    // Slots and textures are matched by index, so unequal lists are refused before either stage is
    // changed.
    if (!BACKEND_REQUIRE(slots.size() == textures.size(), "slots.size() == textures.size()")) return;
    switch (location.shaderStage) {
    case ShaderStage::VERTEX: setTextureArray(location.location[0], slots, textures, _vertexTextureInfos); break;
    case ShaderStage::FRAGMENT: setTextureArray(location.location[1], slots, textures, _fragmentTextureInfos); break;
    case ShaderStage::VERTEX_AND_FRAGMENT:
        setTextureArray(location.location[0], slots, textures, _vertexTextureInfos);
        setTextureArray(location.location[1], slots, textures, _fragmentTextureInfos);
        break;
    default: break;
    }
}

void ProgramState::setTextureArray(int location, const std::vector<uint32_t>& slots,
                                   const std::vector<TextureBackend*>& textures,
                                   std::unordered_map<int, TextureInfo>& textureInfo) {
    if (location < 0) return;
    TextureInfo& info = textureInfo[location];
    // The old list is kept aside until the new textures are retained, since both may contain the
    // same texture.
    std::vector<TextureBackend*> old = info.textures;
    info.slots = slots;
    info.textures = textures;
    info.retainTextures();
    for (TextureBackend* t : old)
        if (t) t->release();
}

void ProgramState::setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    _autoBindings.emplace(uniformName, autoBinding);
    applyAutoBinding(uniformName, autoBinding);
}

// Resolvers are asked in order of construction, and the first to return true ends the search. If
// none does, nothing is set here.
void ProgramState::applyAutoBinding(const std::string& uniformName, const std::string& autoBinding) {
    for (AutoBindingResolver* r : _customAutoBindingResolvers)
        if (r->resolve(this, uniformName, autoBinding)) break;
}

// Hands out the state's own block, not a copy: the caller must not free it or use it after the
// state is gone.
void ProgramState::getVertexUniformBuffer(char** buffer, std::size_t& size) const {
    *buffer = _vertexUniformBuffer;
    size = _vertexUniformBufferSize;
}

// The same ownership applies here, and the reported size again leaves out the extra allocated
// byte.
void ProgramState::getFragmentUniformBuffer(char** buffer, std::size_t& size) const {
    *buffer = _fragmentUniformBuffer;
    size = _fragmentUniformBufferSize;
}

} // namespace WyxExtension::Backend
