/*
 * Gathers the values one draw passes to a Program. Callers look up a UniformLocation by name or
 * enum and hand it to the setters; uniform bytes have one buffer per shader stage and textures one
 * map per stage. RenderPipelineMTL reads the program and the vertex layout back from here when it
 * keys and builds a pipeline state. Custom auto-binding resolvers sit in one static list common to
 * all states.
 */
#pragma once
// What one draw needs besides geometry: a program, the bytes of its two uniform buffers,
// textures per binding location, callback uniforms, automatic bindings and the vertex
// layout the pipeline turns into a vertex descriptor.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/backend/Types.h"
#include "framework/netlib/Ref.h"

namespace WyxExtension::Backend {

class Program;
class TextureBackend;
class VertexLayout;

// Copy, move and destruction are declared by hand because the vectors hold raw pointers: a default
// copy would duplicate the pointers without touching a reference count. A new member has to be
// carried through all four copy and move operations.
struct TextureInfo {
    TextureInfo() = default;
    TextureInfo(const std::vector<uint32_t>& slots, const std::vector<TextureBackend*>& textures);
    TextureInfo(const TextureInfo& other);
    TextureInfo(TextureInfo&& other) noexcept;
    TextureInfo& operator=(const TextureInfo& other);
    TextureInfo& operator=(TextureInfo&& other) noexcept;
    ~TextureInfo();

    void retainTextures();
    void releaseTextures();

    std::vector<uint32_t> slots;
    std::vector<TextureBackend*> textures;
};

class ProgramState : public netlib::Ref {
public:
    using UniformCallback = std::function<void(ProgramState*, const UniformLocation&)>;

    // The state is passed in so that an implementation can call its setters for the named uniform.
    class AutoBindingResolver {
    public:
        AutoBindingResolver();
        virtual ~AutoBindingResolver();
        // True when the resolver handled the binding.
        virtual bool resolve(ProgramState* state, const std::string& uniformName, const std::string& autoBinding) = 0;
    };

    explicit ProgramState(Program* program);
    ~ProgramState() override;
    bool init(Program* program);

    ProgramState* clone() const;

    UniformLocation getUniformLocation(const std::string& uniform) const;
    UniformLocation getUniformLocation(Uniform name) const;

    void setUniform(const UniformLocation& location, const void* data, std::size_t size);
    void setCallbackUniform(const UniformLocation& location, const UniformCallback& callback);
    void setTexture(const UniformLocation& location, uint32_t slot, TextureBackend* texture);
    void setTextureArray(const UniformLocation& location, const std::vector<uint32_t>& slots,
                         const std::vector<TextureBackend*>& textures);
    void setParameterAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    void applyAutoBinding(const std::string& uniformName, const std::string& autoBinding);
    void resetUniforms() {}

    // One stage's buffer; a negative location does nothing. The fourth argument is unused.
    void setVertexUniform(int location, const void* data, std::size_t size, std::size_t offset);
    void setFragmentUniform(int location, const void* data, std::size_t size);

    void getVertexUniformBuffer(char** buffer, std::size_t& size) const;
    void getFragmentUniformBuffer(char** buffer, std::size_t& size) const;

    // May be null: RenderPipelineMTL::makeKey tests for it and refuses the pipeline before
    // buildDescriptor dereferences the program.
    Program* getProgram() const { return _program; }
    const std::unordered_map<int, TextureInfo>& getVertexTextureInfos() const { return _vertexTextureInfos; }
    const std::unordered_map<int, TextureInfo>& getFragmentTextureInfos() const { return _fragmentTextureInfos; }
    const std::unordered_map<UniformLocation, UniformCallback, UniformLocation>& getCallbackUniforms() const {
        return _callbackUniforms;
    }
    const std::unordered_map<std::string, std::string>& getAutoBindings() const { return _autoBindings; }
    // makeKey dereferences the layout without a test, so a state with a program must also have a
    // layout before it reaches a pipeline.
    const std::shared_ptr<VertexLayout>& getVertexLayout() const { return _vertexLayout; }

    static const std::vector<AutoBindingResolver*>& getCustomAutoBindingResolvers() {
        return _customAutoBindingResolvers;
    }

private:
    // Private, so outside code has to name a Program when it constructs a state.
    ProgramState();
    void writeUniform(ShaderStage stage, char* buffer, std::size_t bufferSize, int location, const void* data,
                      std::size_t size);
    void convertAndCopyUniformData(const UniformInfo& info, const void* srcData, std::size_t srcSize, char* buffer,
                                   std::size_t bufferSize);
    // Static, with the target map passed in, so one routine can serve either stage's map.
    static void setTexture(int location, uint32_t slot, TextureBackend* texture,
                           std::unordered_map<int, TextureInfo>& textureInfo);
    static void setTextureArray(int location, const std::vector<uint32_t>& slots,
                                const std::vector<TextureBackend*>& textures,
                                std::unordered_map<int, TextureInfo>& textureInfo);

    Program* _program = nullptr;
    // UniformLocation appears twice because it is both the key and the hash functor; changing its
    // fields means keeping its equality and its hash in step.
    std::unordered_map<UniformLocation, UniformCallback, UniformLocation> _callbackUniforms;
    // The length of each buffer is known only from the matching size field, so pointer and size
    // must change together.
    char* _vertexUniformBuffer = nullptr;
    char* _fragmentUniformBuffer = nullptr;
    std::size_t _vertexUniformBufferSize = 0;
    std::size_t _fragmentUniformBufferSize = 0;
    // Keyed by the location within one stage; the same number can mean another texture in the
    // other stage, hence two maps.
    std::unordered_map<int, TextureInfo> _vertexTextureInfos;
    std::unordered_map<int, TextureInfo> _fragmentTextureInfos;
    std::unordered_map<std::string, std::string> _autoBindings;
    std::shared_ptr<VertexLayout> _vertexLayout;

    // The vector holds plain pointers, so dropping an entry does not destroy the resolver.
    static std::vector<AutoBindingResolver*> _customAutoBindingResolvers;
};

} // namespace WyxExtension::Backend
