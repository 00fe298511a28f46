/*
 * Stands in for a real render device: a base class generates logging overrides from a macro list
 * of operations, and a derived class replaces those from which callers need something back. Both
 * log through Record, so a single list holds the calls in order. A successful creation gives the
 * resource the address of one shared member as its native object, and destruction clears it again.
 * Buffer and texture locks hand out bytes from a map keyed by the resource's address, so code
 * under test can write through the pointers it gets.
 */
#pragma once
// A recording render device for code that only needs the device interface: every
// operation is logged by name with its scalar arguments; resources get placeholder
// native objects, and render states, viewport, scissor and shaders are kept so that
// callers can read back what they set. Header-only so that any test program can use it
// without extra link dependencies.

#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "game/engine/rendercore/InputLayout.h"
#include "game/engine/rendercore/RenderDevice.h"
#include "game/engine/rendercore/RenderResource.h"

namespace zvtest {

// One logged operation; args is empty for calls that log no arguments.
struct FakeDeviceCall {
    std::string name;
    std::string args; // comma-separated scalars; pointers as "null" or "ptr"
};

namespace fake_detail {
// Writes one argument in the form its type calls for. The type is tested at compile time, so a
// branch that would not compile for T is dropped.
template <typename T>
void AppendArg(std::ostringstream& out, const T& value) {
    // The stream position is 0 until something has been written, which keeps a comma from leading
    // the list.
    if (out.tellp() > 0) out << ",";
    // Addresses differ from run to run, so only null or not null is logged. This also catches
    // const char*, so a caller that wants the text itself must pass a std::string, as Uniform
    // does.
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
        out << (value == nullptr ? "null" : "ptr");
    } else if constexpr (std::is_enum_v<T>) {
        // Scoped enums have no stream output of their own; the cast logs scoped and unscoped ones
        // alike as numbers.
        out << static_cast<long long>(value);
    } else if constexpr (std::is_same_v<T, bool>) {
        // Without this branch a stream would print 1 or 0, and a flag could not be told from an
        // integer in the log.
        out << (value ? "true" : "false");
    } else {
        out << value;
    }
}
// The fold over the comma operator runs left to right, so the text keeps the order of the
// arguments: FormatArgs(1, true, nullptr) gives "1,true,null", and no arguments give "".
template <typename... A>
std::string FormatArgs(const A&... args) {
    std::ostringstream out;
    (AppendArg(out, args), ...);
    return out.str();
}
// The value-initialized result: false, 0 or a null pointer. For void the return is compiled out,
// so the generated overrides can use one return statement for every result type.
template <typename T>
T Neutral() {
    if constexpr (!std::is_void_v<T>) return T{};
}
} // namespace fake_detail

// Records every device operation and returns a neutral result.
class FakeRenderDeviceBase : public Quelm::RenderCore::RenderDevice {
public:
    using Texture = Quelm::RenderCore::Texture;
    using VertexBuffer = Quelm::RenderCore::VertexBuffer;
    using IndexBuffer = Quelm::RenderCore::IndexBuffer;
    using VertexShader = Quelm::RenderCore::VertexShader;
    using PixelShader = Quelm::RenderCore::PixelShader;
    using ShaderStage = Quelm::RenderCore::ShaderStage;
    using InputLayout = Quelm::RenderCore::InputLayout;
    using RenderState = Quelm::RenderCore::RenderState;
    using PrimitiveType = Quelm::RenderCore::PrimitiveType;
    using ShaderPair = Quelm::RenderCore::ShaderPair;
    using DeviceCaps = Quelm::RenderCore::DeviceCaps;
    using DisplayMode = Quelm::RenderCore::DisplayMode;
    using RenderTargetDesc = Quelm::RenderCore::RenderTargetDesc;
    using DrawRecord = Quelm::RenderCore::DrawRecord;
    using SamplerState = Quelm::RenderCore::SamplerState;
    using TextureBinding = Quelm::RenderCore::TextureBinding;
    using VertexElement = Quelm::RenderCore::VertexElement;

// Operations of this kind expand to nothing, so they get no generated override here.
#define ZV_FAKE_BASE(result, name, params, args)
// params and args arrive with their own parentheses, so writing args straight after FormatArgs
// makes a complete call, and #name turns the method's name into the logged text.
#define ZV_FAKE_DEV(result, name, params, args)      \
    result name params override {                    \
        Record(#name, fake_detail::FormatArgs args); \
        return fake_detail::Neutral<result>();       \
    }
// Pastes the kind onto ZV_FAKE_ to choose between the two macros above; the list passes the kind
// as its first argument.
#define ZV_FAKE_OP(kind, result, name, params, args) ZV_FAKE_##kind(result, name, params, args)
    ZV_RENDER_DEVICE_OPERATIONS(ZV_FAKE_OP)
#undef ZV_FAKE_OP
#undef ZV_FAKE_DEV
#undef ZV_FAKE_BASE

    void Record(const char* name, std::string args) { calls_.push_back({name, std::move(args)}); }
    // A reference to the live list, not a snapshot: later operations add to it and ClearCalls
    // empties it.
    const std::vector<FakeDeviceCall>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // Matches the whole name, so counting "SetShader" does not count "SetShaders".
    int Count(const std::string& name) const {
        int n = 0;
        for (const auto& c : calls_) n += c.name == name;
        return n;
    }
    // The names of the calls in order, for comparisons against an expected sequence.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto& c : calls_) out.push_back(c.name);
        return out;
    }

private:
    std::vector<FakeDeviceCall> calls_;
};

// Adds the state a caller reads back and placeholder native objects for resources.
class FakeRenderDevice : public FakeRenderDeviceBase {
public:
    FakeRenderDevice() {
        // The array has no initializer of its own, so without this loop reading a state before
        // setting it would give an indeterminate value.
        for (int i = 0; i < Quelm::RenderCore::kRenderStateCount; ++i) states_[i] = 0;
    }
    ~FakeRenderDevice() override = default;

    // Stays in force until the test clears it. A refused creation is still logged, but returns
    // before it touches the resource.
    bool failCreates = false; // the next creations report failure

    bool Init() override {
        Record("Init", "");
        return true;
    }
    std::string GetName() override { return "fake"; }

    // The enum overloads forward to the int ones, so a state has one slot whichever overload is
    // used, and a set is logged once.
    void GetRenderState(RenderState s, int* v) override { GetRenderState(int(s), v); }
    void SetRenderState(RenderState s, int v) override { SetRenderState(int(s), v); }
    // A null v or an index out of range leaves the caller's value as it was. Reads are not logged.
    void GetRenderState(int s, int* v) override {
        if (v != nullptr && s >= 0 && s < Quelm::RenderCore::kRenderStateCount) *v = states_[s];
    }
    // A set outside the range still appears in the log but stores nothing.
    void SetRenderState(int s, int v) override {
        Record("SetRenderState", fake_detail::FormatArgs(s, v));
        if (s >= 0 && s < Quelm::RenderCore::kRenderStateCount) states_[s] = v;
    }
    // Does no range check, unlike the overrides above: s must lie in 0 to kRenderStateCount - 1.
    int State(int s) const { return states_[s]; }

    // Points at the member itself, so a later SetViewport changes what an earlier caller sees
    // through it; copy the four floats to keep them.
    const float* GetViewport() override { return viewport_; }
    // r must point to four readable floats; all four are logged and copied.
    void SetViewport(const float* r) override {
        Record("SetViewport", fake_detail::FormatArgs(r[0], r[1], r[2], r[3]));
        for (int i = 0; i < 4; ++i) viewport_[i] = r[i];
    }
    // A pointer to live state, as with the viewport.
    const float* GetScissor() override { return scissor_; }
    void SetScissor(const float* r) override {
        Record("SetScissor", fake_detail::FormatArgs(r[0], r[1], r[2], r[3]));
        for (int i = 0; i < 4; ++i) scissor_[i] = r[i];
    }

    VertexShader* GetVertexShader() override { return pair_.vs; }
    PixelShader* GetPixelShader() override { return pair_.ps; }
    ShaderPair GetShaders() override { return pair_; }
    // The attempt is logged even while the shaders are locked, but the bound shader then stays as
    // it was. The log shows what was asked for, GetVertexShader what took effect.
    void SetVertexShader(VertexShader* vs) override {
        Record("SetVertexShader", fake_detail::FormatArgs(vs));
        if (!IsShaderLocked()) pair_.vs = vs;
    }
    void SetPixelShader(PixelShader* ps) override {
        Record("SetPixelShader", fake_detail::FormatArgs(ps));
        if (!IsShaderLocked()) pair_.ps = ps;
    }
    // Obeys the lock in the same way as a set: logged in either case, cleared only when unlocked.
    void ResetVertexShader() override {
        Record("ResetVertexShader", "");
        if (!IsShaderLocked()) pair_.vs = nullptr;
    }
    void ResetPixelShader() override {
        Record("ResetPixelShader", "");
        if (!IsShaderLocked()) pair_.ps = nullptr;
    }
    void SetShaders(VertexShader* vs, PixelShader* ps) override {
        Record("SetShaders", fake_detail::FormatArgs(vs, ps));
        pair_ = {vs, ps};
    }
    // Appears in the log as "SetShaders", not under its own name; a null pair does nothing and
    // logs nothing.
    void SetShaderPair(const ShaderPair* pair) override {
        if (pair != nullptr) SetShaders(pair->vs, pair->ps);
    }

    bool CreateInputLayout(InputLayout* layout, const VertexElement* elements) override {
        Record("CreateInputLayout", fake_detail::FormatArgs(elements));
        // A null element list fails just as failCreates does, after the call has been logged.
        if (failCreates || elements == nullptr) return false;
        layout->SetNativeObject(&native_);
        return true;
    }
    void DestroyInputLayout(InputLayout* layout) override {
        Record("DestroyInputLayout", "");
        layout->SetNativeObject(nullptr);
    }

    // The initial data is logged only as "null" or "ptr"; the buffer's bytes start as zeros
    // whatever data holds.
    bool CreateVertexBuffer(VertexBuffer* vb, const void* data, int count, int stride, int usage) override {
        Record("CreateVertexBuffer", fake_detail::FormatArgs(data, count, stride, usage));
        if (failCreates) return false;
        vb->SetNativeObject(&native_);
        // The cast comes before the product so that it is computed in size_t rather than int: 100
        // vertices of 32 bytes give 3200 bytes.
        memory_[vb].assign(size_t(count) * stride, 0);
        return true;
    }
    void DestroyVertexBuffer(VertexBuffer* vb) override {
        Record("DestroyVertexBuffer", "");
        // Frees the bytes, so a pointer from an earlier lock is dead after this. It also keeps a
        // later resource at the same address from finding old contents.
        memory_.erase(vb);
        vb->SetNativeObject(nullptr);
    }
    bool LockVertexBuffer(VertexBuffer* vb, void** out, int offset, int size, int flags) override {
        Record("LockVertexBuffer", fake_detail::FormatArgs(offset, size, flags));
        // The pointer stays good until the buffer is created again or destroyed, because locking
        // and unlocking never resize its bytes.
        if (out != nullptr) *out = memory_[vb].data();
        return true;
    }
    void UnlockVertexBuffer(VertexBuffer*) override { Record("UnlockVertexBuffer", ""); }

    // Works like the vertex buffer, with size as the bytes of one index: 6 indices of 2 bytes give
    // 12 zeroed bytes.
    bool CreateIndexBuffer(IndexBuffer* ib, const void* data, int count, int size, int usage) override {
        Record("CreateIndexBuffer", fake_detail::FormatArgs(data, count, size, usage));
        if (failCreates) return false;
        ib->SetNativeObject(&native_);
        memory_[ib].assign(size_t(count) * size, 0);
        return true;
    }
    void DestroyIndexBuffer(IndexBuffer* ib) override {
        Record("DestroyIndexBuffer", "");
        memory_.erase(ib);
        ib->SetNativeObject(nullptr);
    }
    bool LockIndexBuffer(IndexBuffer* ib, void** out, int offset, int size, int flags) override {
        Record("LockIndexBuffer", fake_detail::FormatArgs(offset, size, flags));
        if (out != nullptr) *out = memory_[ib].data();
        return true;
    }
    void UnlockIndexBuffer(IndexBuffer*) override { Record("UnlockIndexBuffer", ""); }

    // The pointer parameters are both input and output: the requested values are logged first,
    // then some are overwritten with what the device "chose". None of them may be null.
    bool CreateTexture(Texture* t, int type, int* w, int* h, int* d, int* format, int* levels, int* usage,
                       int* flags) override {
        Record("CreateTexture", fake_detail::FormatArgs(type, *w, *h, *d, *format, *levels, *usage, *flags));
        if (failCreates) return false;
        // Fewer than one level asks for the full chain down to 1x1. A 16x4 texture halves through
        // 8x2, 4x1 and 2x0 to 1x0, giving 5 levels; the side that reaches 0 early does no harm,
        // since the loop only tests for more than 1.
        if (*levels < 1) {
            int n = 1;
            for (int a = *w, b = *h; a > 1 || b > 1; a >>= 1, b >>= 1) ++n;
            *levels = n;
        }
        // Type 3 alone keeps the depth the caller asked for.
        if (type != 3) *d = 1;
        *flags |= 3;
        t->SetNativeObject(&native_);
        return true;
    }
    // Nothing is decoded: data may be any bytes, and the reported size comes from fileWidth and
    // fileHeight, which a test sets before the call.
    bool CreateTextureFromFileData(Texture* t, int type, const void* data, int length, int* w, int* h, int* d,
                                   int* format, int* levels, int* flags) override {
        Record("CreateTextureFromFileData", fake_detail::FormatArgs(type, data, length, *format, *levels, *flags));
        if (failCreates) return false;
        *w = fileWidth;
        *h = fileHeight;
        *d = 1;
        // A format of 0 leaves the choice to the device, which answers 2; a nonzero request
        // stands.
        if (*format == 0) *format = 2;
        *levels = 1;
        *flags |= 3;
        t->SetNativeObject(&native_);
        return true;
    }
    int fileWidth = 16, fileHeight = 16; // the size a "decoded" file reports
    void DestroyTexture(Texture* t) override {
        Record("DestroyTexture", "");
        // Textures get bytes only when locked, so for one that was never locked this erases
        // nothing.
        memory_.erase(t);
        t->SetNativeObject(nullptr);
    }
    bool LockTexture(Texture* t, int level, void** data, int* pitch, const int* rect) override {
        Record("LockTexture", fake_detail::FormatArgs(level, rect));
        // rect holds left, top, right, bottom with the last two exclusive: {4, 2, 12, 6} gives 8
        // by 4. At 4 bytes per pixel that is 128 bytes with a pitch of 32.
        int w = rect != nullptr ? rect[2] - rect[0] : t->GetWidth();
        int h = rect != nullptr ? rect[3] - rect[1] : t->GetHeight();
        auto& mem = memory_[t];
        // Every lock starts from zeros and may move the bytes, so a pointer from an earlier lock
        // of the same texture must not be used any more.
        mem.assign(size_t(w) * h * t->GetBytesPerPixel(), 0);
        *data = mem.data();
        *pitch = w * t->GetBytesPerPixel();
        return true;
    }
    void UnlockTexture(Texture*) override { Record("UnlockTexture", ""); }
    // usage and flags are results here and are left out of the log; they are written only on
    // success.
    bool CreateRenderTargetTexture(Texture* t, int w, int h, int format, int* usage, int* flags, bool cube) override {
        Record("CreateRenderTargetTexture", fake_detail::FormatArgs(w, h, format, cube));
        if (failCreates) return false;
        *usage = 0;
        *flags |= 3;
        t->SetNativeObject(&native_);
        return true;
    }
    bool CreateDepthStencilSurface(Texture* t, int w, int h, int format, int* usage, int* flags) override {
        Record("CreateDepthStencilSurface", fake_detail::FormatArgs(w, h, format));
        if (failCreates) return false;
        *usage = 0;
        *flags |= 3;
        t->SetNativeObject(&native_);
        return true;
    }

    // Nothing is compiled: any non-null source succeeds, and only its length is logged.
    bool CreateVertexShader(VertexShader* vs, const char* source, int length) override {
        Record("CreateVertexShader", fake_detail::FormatArgs(length));
        if (failCreates || source == nullptr) return false;
        vs->SetNativeObject(&native_);
        return true;
    }
    void DestroyVertexShader(VertexShader* vs) override {
        Record("DestroyVertexShader", "");
        // Unbinds the shader even while the shaders are locked, so GetVertexShader cannot return
        // one that has been destroyed.
        if (pair_.vs == vs) pair_.vs = nullptr;
        vs->SetNativeObject(nullptr);
    }
    bool CreatePixelShader(PixelShader* ps, const char* source, int length) override {
        Record("CreatePixelShader", fake_detail::FormatArgs(length));
        if (failCreates || source == nullptr) return false;
        ps->SetNativeObject(&native_);
        return true;
    }
    void DestroyPixelShader(PixelShader* ps) override {
        Record("DestroyPixelShader", "");
        // The same rule as for the vertex shader.
        if (pair_.ps == ps) pair_.ps = nullptr;
        ps->SetNativeObject(nullptr);
    }

    // Names the fake's uniform setters report as found (all others: found 0).
    std::vector<std::string> knownUniforms;
    void SetUniformBool(ShaderStage*, const char* name, bool v, int* found) override {
        Uniform("SetUniformBool", name, v, found);
    }
    void SetUniformInt(ShaderStage*, const char* name, int v, int* found) override {
        Uniform("SetUniformInt", name, v, found);
    }
    void SetUniformFloat(ShaderStage*, const char* name, float v, int* found) override {
        Uniform("SetUniformFloat", name, v, found);
    }
    void SetUniformVector(ShaderStage*, const char* name, const float* v, int* found) override {
        // Only the first component is logged, so tests cannot tell vectors apart by the rest; v
        // must not be null.
        Uniform("SetUniformVector", name, v[0], found);
    }
    void SetUniformMatrix(ShaderStage*, const char* name, const float* v, int* found) override {
        Uniform("SetUniformMatrix", name, v[0], found);
    }
    void SetUniformTexture(ShaderStage*, const char* name, TextureBinding*, int* found, int* slot) override {
        Uniform("SetUniformTexture", name, 0, found);
        // A known name reports slot 0, any other -1. Uniform tells its result only through found,
        // so a null found gives -1 even for a known name.
        if (slot != nullptr) *slot = (found != nullptr && *found) ? 0 : -1;
    }

private:
    // Shared by the uniform setters: logs name and value, then looks the name up. The std::string
    // makes the log show the name instead of "ptr", and requires name to be non-null.
    template <typename V>
    void Uniform(const char* op, const char* name, V v, int* found) {
        Record(op, fake_detail::FormatArgs(std::string(name), v));
        bool known = false;
        // Compares text, not addresses, because n is a std::string.
        for (const auto& n : knownUniforms) known |= n == name;
        if (found != nullptr) *found = known ? 1 : 0;
    }

    int states_[Quelm::RenderCore::kRenderStateCount];
    float viewport_[4] = {0, 0, 0, 0};
    float scissor_[4] = {0, 0, 0, 0};
    ShaderPair pair_;
    int native_ = 0; // the address every placeholder native object points at
    // Keyed by untyped address so that buffers and textures can share one map.
    std::map<const void*, std::vector<unsigned char>> memory_;
};

} // namespace zvtest
