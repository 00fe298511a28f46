#include "platform/gl/LayerPicture.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include <algorithm>

namespace zvp {

namespace {

const char* const kVertexShader =
    "attribute vec2 a_position;\n"
    "attribute vec2 a_uv;\n"
    "varying vec2 v_uv;\n"
    "void main() { v_uv = a_uv; gl_Position = vec4(a_position, 0.0, 1.0); }\n";
// The picture comes converted: a plain textured quad.
const char* const kFragmentShader =
    "precision mediump float;\n"
    "varying vec2 v_uv;\n"
    "uniform sampler2D u_picture;\n"
    "void main() { gl_FragColor = texture2D(u_picture, v_uv); }\n";

// The program and texture of the context they were made in; made again in another.
struct Resources {
    EGLContext context = EGL_NO_CONTEXT;
    GLuint program = 0;
    GLuint texture = 0;
    GLint sampler = -1;
    int width = 0, height = 0; // the texture's storage
    uint64_t uploaded = 0;     // the serial of the picture in the texture
};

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
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        if (r.width != p.Width() || r.height != p.Height()) {
            // Nearest samples: a picture made for the screen is drawn at about its own size,
            // where filtering costs a software rasteriser a third of its time for nothing one
            // can see.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p.Width(), p.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         p.image.pixels.data());
            r.width = p.Width(), r.height = p.Height();
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.Width(), p.Height(), GL_RGBA, GL_UNSIGNED_BYTE,
                            p.image.pixels.data());
        }
        r.uploaded = p.serial;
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
    // Rectangle corners in clip space; the picture's top row (v = 0) at the rectangle's top.
    auto clipX = [&](int x) { return static_cast<GLfloat>(2.0 * x / framebufferWidth - 1.0); };
    auto clipY = [&](int y) { return static_cast<GLfloat>(1.0 - 2.0 * y / framebufferHeight); };
    const GLfloat left = clipX(rect.x), right = clipX(rect.x + rect.width);
    const GLfloat top = clipY(rect.y), bottom = clipY(rect.y + rect.height);
    const GLfloat positions[] = {left, top, right, top, left, bottom, right, bottom};
    const GLfloat uvs[] = {GLfloat(u0), GLfloat(v0), GLfloat(u1), GLfloat(v0),
                           GLfloat(u0), GLfloat(v1), GLfloat(u1), GLfloat(v1)};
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
