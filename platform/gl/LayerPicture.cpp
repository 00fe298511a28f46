#include "platform/gl/LayerPicture.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>

namespace zvp {

namespace {

const char* const kVertexShader =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_uv;\n"
    "varying vec2 v_uv;\n"
    "void main() { v_uv = a_uv; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
// The picture comes converted: a plain textured quad, where it cannot be copied.
const char* const kFragmentShader =
    "precision mediump float;\n"
    "varying vec2 v_uv;\n"
    "uniform sampler2D u_picture;\n"
    "void main() { gl_FragColor = texture2D(u_picture, v_uv); }\n";

// The sized formats, and the copy between images, of OpenGL ES 3 (and its copy-image
// extensions): the GLES 2 header names neither.
constexpr GLenum kRgb8 = 0x8051;                       // GL_RGB8 (GL_RGB8_OES)
constexpr GLenum kRenderbufferInternalFormat = 0x8D44; // GL_RENDERBUFFER_INTERNAL_FORMAT
constexpr GLenum kRenderbufferSamples = 0x8CAB;        // GL_RENDERBUFFER_SAMPLES
using CopyImageSubData = void (*)(GLuint, GLenum, GLint, GLint, GLint, GLint, GLuint, GLenum, GLint, GLint, GLint,
                                  GLint, GLsizei, GLsizei, GLsizei);

// The program and texture of the context they were made in; made again in another.
struct Resources {
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0;
    GLuint texture = 0;
    GLint sampler = -1;
    int width = 0, height = 0; // the texture's storage
    uint64_t uploaded = 0;     // the serial of the picture in the texture
    // Copying the picture onto the screen's renderbuffer, where the context can: a software
    // rasteriser shades no pixel for it, only copies them.
    CopyImageSubData copyImage = nullptr;
};

bool HasExtension(const char* name) {
    const auto* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (all == nullptr) return false;
    const size_t n = std::strlen(name);
    for (const char* at = std::strstr(all, name); at != nullptr; at = std::strstr(at + 1, name))
        if ((at == all || at[-1] == ' ') && (at[n] == ' ' || at[n] == '\0')) return true;
    return false;
}

CopyImageSubData FindCopyImage() {
    // "OpenGL ES 3.2 ...": the copy is core from 3.2 on, an extension of 3.0 and 3.1 (whose
    // sized texture formats it needs too).
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr || std::strncmp(version, "OpenGL ES 3.", 12) != 0) return nullptr;
    if (version[12] >= '2') return reinterpret_cast<CopyImageSubData>(eglGetProcAddress("glCopyImageSubData"));
    if (HasExtension("GL_OES_copy_image"))
        return reinterpret_cast<CopyImageSubData>(eglGetProcAddress("glCopyImageSubDataOES"));
    if (HasExtension("GL_EXT_copy_image"))
        return reinterpret_cast<CopyImageSubData>(eglGetProcAddress("glCopyImageSubDataEXT"));
    return nullptr;
}

Resources& Current() {
    static Resources resources;
    return resources;
}

GLuint Compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    glDeleteShader(shader);
    return 0;
}

bool Prepare(Resources& r) {
    const EGLContext context = eglGetCurrentContext();
    if (context == EGL_NO_CONTEXT) return false;
    if (r.context == context && r.program != 0) return true;
    // The old context's names mean nothing here (it may be gone); they are not deleted.
    r = Resources{};
    const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader), fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (vs == 0 || fs == 0) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_uv");
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        glDeleteProgram(program);
        return false;
    }
    r.context = context;
    r.program = program;
    r.sampler = glGetUniformLocation(program, "u_picture");
    glGenTextures(1, &r.texture);
    r.copyImage = FindCopyImage();
    return true;
}

// The state this drawing changes, read before and put back after.
struct SavedState {
    GLint program = 0, activeTexture = 0, texture = 0, arrayBuffer = 0, unpackAlignment = 4;
    GLint viewport[4] = {};
    GLfloat clearColor[4] = {};
    GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    GLboolean blend = GL_FALSE, depth = GL_FALSE, cull = GL_FALSE, scissor = GL_FALSE, stencil = GL_FALSE,
              dither = GL_FALSE;
    struct Attribute {
        GLint enabled = 0, size = 4, type = GL_FLOAT, normalized = 0, stride = 0, buffer = 0;
        void* pointer = nullptr;
    } attributes[2];

    void Save() {
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        blend = glIsEnabled(GL_BLEND);
        depth = glIsEnabled(GL_DEPTH_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        dither = glIsEnabled(GL_DITHER);
        for (GLuint i = 0; i < 2; ++i) {
            Attribute& a = attributes[i];
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
            glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
            glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
        }
    }

    void Restore() const {
        glUseProgram(static_cast<GLuint>(program));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
        glActiveTexture(static_cast<GLenum>(activeTexture));
        for (GLuint i = 0; i < 2; ++i) {
            const Attribute& a = attributes[i];
            glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
            glVertexAttribPointer(i, a.size, static_cast<GLenum>(a.type), a.normalized ? GL_TRUE : GL_FALSE, a.stride,
                                  a.pointer);
            if (a.enabled)
                glEnableVertexAttribArray(i);
            else
                glDisableVertexAttribArray(i);
        }
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
        auto set = [](GLenum cap, GLboolean on) { on ? glEnable(cap) : glDisable(cap); };
        set(GL_BLEND, blend);
        set(GL_DEPTH_TEST, depth);
        set(GL_CULL_FACE, cull);
        set(GL_SCISSOR_TEST, scissor);
        set(GL_STENCIL_TEST, stencil);
        set(GL_DITHER, dither);
    }
};

// The bound framebuffer's colour renderbuffer, when it is one a picture's texture can be
// copied onto (8-bit RGB, one sample: what the game's screen is); 0 otherwise.
GLuint CopyTarget() {
    GLint framebuffer = 0, type = GL_NONE, name = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    if (framebuffer == 0) return 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                          &type);
    if (type != GL_RENDERBUFFER) return 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &name);
    GLint bound = 0, format = 0, samples = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, kRenderbufferInternalFormat, &format);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, kRenderbufferSamples, &samples);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(bound));
    return GLenum(format) == kRgb8 && samples == 0 ? static_cast<GLuint>(name) : 0;
}

// Copies the part of the picture (in the texture) that fills the rectangle, where the picture
// has the size that covers it: the one a full-screen layer's picture comes at. False when it
// does not, or the copy cannot be made (nothing is then changed).
bool CopyPicture(const Resources& r, const MoviePicture& p, const PixelRect& rect, int framebufferWidth,
                 int framebufferHeight) {
    const bool covers = (p.Width() == rect.width && p.Height() >= rect.height) ||
                        (p.Height() == rect.height && p.Width() >= rect.width);
    if (r.copyImage == nullptr || !covers) return false;
    const GLuint target = CopyTarget();
    if (target == 0) {
        while (glGetError() != GL_NO_ERROR) {}
        return false;
    }
    // The rectangle in GL's rows (from the bottom), cut to the framebuffer; the picture's middle
    // part of its size, whose rows also run from the bottom.
    const int bottom = framebufferHeight - (rect.y + rect.height);
    const int x0 = std::max(0, rect.x), x1 = std::min(framebufferWidth, rect.x + rect.width);
    const int y0 = std::max(0, bottom), y1 = std::min(framebufferHeight, bottom + rect.height);
    if (x1 <= x0 || y1 <= y0) return true;
    const int left = (p.Width() - rect.width) / 2 + (x0 - rect.x), low = (p.Height() - rect.height) / 2 + (y0 - bottom);
    r.copyImage(r.texture, GL_TEXTURE_2D, 0, left, low, 0, target, GL_RENDERBUFFER, 0, x0, y0, 0, x1 - x0, y1 - y0, 1);
    return glGetError() == GL_NO_ERROR;
}

} // namespace

bool DrawLayerPicture(const MoviePicture* picture, const PixelRect& rect, int framebufferWidth, int framebufferHeight) {
    if ((picture != nullptr && !picture->Valid()) || rect.width <= 0 || rect.height <= 0 || framebufferWidth <= 0 ||
        framebufferHeight <= 0)
        return false;
    while (glGetError() != GL_NO_ERROR) {}
    SavedState saved;
    saved.Save();
    Resources& r = Current();
    if (!Prepare(r)) {
        saved.Restore();
        return false;
    }

    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    // The black shows only where the picture does not cover.
    const bool covered = picture != nullptr && rect.x <= 0 && rect.y <= 0 && rect.x + rect.width >= framebufferWidth &&
                         rect.y + rect.height >= framebufferHeight;
    if (!covered) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    if (picture == nullptr) {
        const bool cleared = glGetError() == GL_NO_ERROR;
        saved.Restore();
        return cleared;
    }
    const MoviePicture& p = *picture;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.texture);
    // The picture goes up once: a movie at 30 pictures a second drawn at 60 frames. Its
    // storage stays from one picture to the next of the same size.
    if (r.uploaded != p.serial || p.serial == 0) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (r.width != p.Width() || r.height != p.Height()) {
            // Nearest samples: a picture made for the screen is drawn at about its own size,
            // where filtering costs a software rasteriser a third of its time for nothing one
            // can see.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            // Sized where the context knows sized formats: what the copy onto the screen needs.
            glTexImage2D(GL_TEXTURE_2D, 0, r.copyImage != nullptr ? GLint(kRgb8) : GL_RGB, p.Width(), p.Height(), 0,
                         GL_RGB, GL_UNSIGNED_BYTE, p.pixels.data());
            r.width = p.Width(), r.height = p.Height();
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.Width(), p.Height(), GL_RGB, GL_UNSIGNED_BYTE, p.pixels.data());
        }
        r.uploaded = p.serial;
    }

    if (CopyPicture(r, p, rect, framebufferWidth, framebufferHeight)) {
        const bool copied = glGetError() == GL_NO_ERROR;
        saved.Restore();
        return copied;
    }

    // Aspect fill: the part of the picture with the rectangle's shape, centred.
    const double pictureAspect = double(p.Width()) / p.Height(), rectAspect = double(rect.width) / rect.height;
    double u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    if (pictureAspect > rectAspect) {
        const double keep = rectAspect / pictureAspect;
        u0 = (1 - keep) / 2, u1 = 1 - u0;
    } else {
        const double keep = pictureAspect / rectAspect;
        v0 = (1 - keep) / 2, v1 = 1 - v0;
    }
    // Rectangle corners in clip space; the picture's top row at the rectangle's top (its rows
    // run from the bottom in the texture: v = 0 at the top is t = 1).
    auto clipX = [&](int x) { return static_cast<GLfloat>(2.0 * x / framebufferWidth - 1.0); };
    auto clipY = [&](int y) { return static_cast<GLfloat>(1.0 - 2.0 * y / framebufferHeight); };
    const GLfloat left = clipX(rect.x), right = clipX(rect.x + rect.width);
    const GLfloat top = clipY(rect.y), bottom = clipY(rect.y + rect.height);
    const GLfloat positions[] = {left, top, right, top, left, bottom, right, bottom};
    const GLfloat uvs[] = {GLfloat(u0), GLfloat(1 - v0), GLfloat(u1), GLfloat(1 - v0),
                           GLfloat(u0), GLfloat(1 - v1), GLfloat(u1), GLfloat(1 - v1)};
    glUseProgram(r.program);
    glUniform1i(r.sampler, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, uvs);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    const bool drawn = glGetError() == GL_NO_ERROR;
    if (!drawn) r.uploaded = 0, r.width = r.height = 0;
    saved.Restore();
    return drawn;
}

void ReleaseLayerPictures() {
    Resources& r = Current();
    if (r.program == 0) return;
    if (eglGetCurrentContext() == r.context) {
        glDeleteTextures(1, &r.texture);
        glDeleteProgram(r.program);
    }
    r = Resources{};
}

} // namespace zvp
