// Display lists over the browser's immediate-mode emulation. The font's lists are all alike (one
// quad, then the pen advance), so a glCallLists of a string becomes one glBegin/glEnd of all its
// quads, each moved by the advances before it: one draw call instead of one per glyph.
//
// And what a restored WebGL context needs made again: the textures under the game's names, with
// the pixels the game uploaded (it frees its own copy), and the state it set once.
#include "platform/web/WebState.h"

#include <GL/gl.h>
#include <cstdint>
#include <emscripten.h>
#include <map>
#include <unordered_map>
#include <vector>

// The routes of WebGL.h end here, in GL's own calls.
#ifdef glBindTexture
#error "WebGL.cpp calls GL itself"
#endif

namespace {
enum class Op : std::uint8_t { Begin, End, TexCoord, Vertex, Translate };

struct Step {
    Op Kind;
    GLenum Mode;
    GLdouble A, B, C;
};

struct List {
    std::vector<Step> Steps;
    // Set when the list is quads then one translation in the plane: it can join a batch.
    bool Batchable = false;
    GLdouble AdvanceX = 0.0, AdvanceY = 0.0;
};

std::unordered_map<GLuint, List> Lists;
GLuint NextName = 1;
GLuint ListBase = 0;
List* Recording = nullptr;
GLuint RecordingName = 0;
bool InsideBegin = false; // between a glBegin and its glEnd that went on to GL

void Classify(List& list) {
    const std::vector<Step>& s = list.Steps;
    list.Batchable = false;
    if (s.size() < 3 || s.front().Kind != Op::Begin || s.front().Mode != GL_QUADS) return;
    std::size_t i = 1;
    for (; i < s.size() && (s[i].Kind == Op::TexCoord || s[i].Kind == Op::Vertex); ++i) {
    }
    if (i + 2 != s.size() || s[i].Kind != Op::End || s[i + 1].Kind != Op::Translate ||
        s[i + 1].C != 0.0)
        return;
    list.Batchable = true;
    list.AdvanceX = s[i + 1].A;
    list.AdvanceY = s[i + 1].B;
}

void Replay(const List& list) {
    for (const Step& step : list.Steps) {
        switch (step.Kind) {
        case Op::Begin: glBegin(step.Mode); break;
        case Op::End: glEnd(); break;
        case Op::TexCoord:
            glTexCoord2f(static_cast<GLfloat>(step.A), static_cast<GLfloat>(step.B));
            break;
        case Op::Vertex:
            glVertex2f(static_cast<GLfloat>(step.A), static_cast<GLfloat>(step.B));
            break;
        case Op::Translate: glTranslated(step.A, step.B, step.C); break;
        }
    }
}

template <typename Name>
void CallAll(GLsizei n, const Name* names) {
    // All batchable (or missing, which GL skips): one draw, then the sum of the advances.
    bool batch = true;
    for (GLsizei k = 0; k < n && batch; ++k) {
        auto found = Lists.find(ListBase + static_cast<GLuint>(static_cast<GLint>(names[k])));
        batch = found == Lists.end() || found->second.Steps.empty() || found->second.Batchable;
    }
    if (!batch) {
        for (GLsizei k = 0; k < n; ++k) {
            auto found = Lists.find(ListBase + static_cast<GLuint>(static_cast<GLint>(names[k])));
            if (found != Lists.end()) Replay(found->second);
        }
        return;
    }
    GLdouble penX = 0.0, penY = 0.0;
    glBegin(GL_QUADS);
    for (GLsizei k = 0; k < n; ++k) {
        auto found = Lists.find(ListBase + static_cast<GLuint>(static_cast<GLint>(names[k])));
        if (found == Lists.end() || found->second.Steps.empty()) continue;
        const List& list = found->second;
        for (std::size_t i = 1; i + 2 < list.Steps.size(); ++i) {
            const Step& step = list.Steps[i];
            if (step.Kind == Op::TexCoord)
                glTexCoord2f(static_cast<GLfloat>(step.A), static_cast<GLfloat>(step.B));
            else
                glVertex2f(static_cast<GLfloat>(penX + step.A), static_cast<GLfloat>(penY + step.B));
        }
        penX += list.AdvanceX;
        penY += list.AdvanceY;
    }
    glEnd();
    // The advances stay in the matrix, as the lists themselves leave them.
    if (penX != 0.0 || penY != 0.0) glTranslated(penX, penY, 0.0);
}

bool Record(Op kind, GLenum mode, GLdouble a, GLdouble b, GLdouble c) {
    if (Recording == nullptr) return false;
    Recording->Steps.push_back(Step{kind, mode, a, b, c});
    return true;
}
} // namespace

void WebBegin(GLenum mode) {
    if (Record(Op::Begin, mode, 0, 0, 0)) return;
    InsideBegin = true;
    glBegin(mode);
}
void WebEnd() {
    if (Record(Op::End, 0, 0, 0, 0)) return;
    InsideBegin = false;
    glEnd();
}
void WebNormal3f(GLfloat x, GLfloat y, GLfloat z) {
    // The emulation takes a normal inside glBegin/glEnd as part of the next vertex only, so
    // one per face would shift every vertex after it. No light is ever on: a normal changes no
    // pixel, and inside a primitive it is left out.
    if (!InsideBegin) glNormal3f(x, y, z);
}
void WebTexCoord2f(GLfloat s, GLfloat t) {
    if (!Record(Op::TexCoord, 0, s, t, 0)) glTexCoord2f(s, t);
}
void WebVertex2i(GLint x, GLint y) {
    if (!Record(Op::Vertex, 0, x, y, 0)) glVertex2i(x, y);
}
void WebTranslated(GLdouble x, GLdouble y, GLdouble z) {
    if (!Record(Op::Translate, 0, x, y, z)) glTranslated(x, y, z);
}

extern "C" {
GLuint glGenLists(GLsizei range) {
    if (range <= 0) return 0;
    GLuint first = NextName;
    NextName += static_cast<GLuint>(range);
    for (GLsizei k = 0; k < range; ++k)
        Lists[first + static_cast<GLuint>(k)];
    return first;
}

void glNewList(GLuint list, GLenum) {
    // Only compiling is asked for; a list being made is not drawn.
    if (list == 0 || Recording != nullptr) return;
    RecordingName = list;
    Recording = &Lists[list];
    Recording->Steps.clear();
}

void glEndList() {
    if (Recording == nullptr) return;
    Classify(*Recording);
    Recording = nullptr;
    RecordingName = 0;
}

void glListBase(GLuint base) {
    ListBase = base;
}

void glCallLists(GLsizei n, GLenum type, const GLvoid* lists) {
    if (n <= 0 || lists == nullptr) return;
    if (type == GL_BYTE) CallAll(n, static_cast<const signed char*>(lists));
    else if (type == GL_UNSIGNED_BYTE) CallAll(n, static_cast<const unsigned char*>(lists));
}

void glDeleteLists(GLuint list, GLsizei range) {
    for (GLsizei k = 0; k < range; ++k)
        Lists.erase(list + static_cast<GLuint>(k));
}
}

// The emulation's shaders always interpolate colours, which is GL_SMOOTH, the one model the game
// asks for; the emulation's own glShadeModel does nothing but print a note on the console.
void WebShadeModel(GLenum) {}

// ---- The context given back: made again from what the game gave GL ----------------------------

namespace {
struct Texture {
    std::map<GLenum, GLfloat> Parameters; // each as last set
    bool Uploaded = false;
    GLint InternalFormat = 0;
    GLsizei Width = 0, Height = 0;
    GLenum Format = 0, Type = 0;
    GLint Alignment = 4;
    std::vector<unsigned char> Pixels; // none for an upload without pixels
};

// By the game's names: a restored context has them again.
std::map<GLuint, Texture> Textures;
GLuint BoundTexture = 0;

// What the game sets once (or seldom) and a new context has otherwise at GL's defaults. The
// capabilities are not kept: the game turns each on and off around its draws, so between frames
// all are off, as in a new context.
struct FixedState {
    GLfloat Clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLclampd Depth = 1.0;
    GLenum DepthFunc = GL_LESS;
    GLenum BlendSource = GL_ONE, BlendDestination = GL_ZERO;
    GLint UnpackAlignment = 4;
    bool ViewportSet = false;
    GLint Viewport[4] = {0, 0, 0, 0};
} State;

// The bytes glTexImage2D reads, rows padded to the unpack alignment; 0 where not known.
std::size_t PixelBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint alignment) {
    std::size_t channels = 0;
    switch (format) {
    case GL_RGBA: channels = 4; break;
    case GL_RGB: channels = 3; break;
    case GL_LUMINANCE_ALPHA: channels = 2; break;
    case GL_LUMINANCE:
    case GL_ALPHA: channels = 1; break;
    default: return 0;
    }
    if (type != GL_UNSIGNED_BYTE || width <= 0 || height <= 0 || alignment <= 0) return 0;
    std::size_t row = static_cast<std::size_t>(width) * channels;
    std::size_t a = static_cast<std::size_t>(alignment);
    std::size_t stride = (row + a - 1) / a * a;
    return stride * static_cast<std::size_t>(height - 1) + row;
}

// The emulation's own objects of the lost context: its vertex and index buffers, and its
// shaders, each program cached with its locations. Made anew as the next draws ask for them;
// its matrices and colour live in JavaScript and stay.
EM_JS(void, RenewEmulation, (), {
    if (!GL.currentContext) return;
    GL.generateTempBuffers(true, GL.currentContext);
    GLImmediate.rendererCache = GLImmediate.MapTreeLib.create();
    GLImmediate.currentRenderer = GLImmediate.lastRenderer = null;
    GLImmediate.lastArrayBuffer = GLImmediate.lastProgram = null;
    GLImmediate.lastStride = -1;
    GLImmediate.fixedFunctionProgram = 0;
});

// A texture of the new context under the game's old name.
EM_JS(void, RenewTextureName, (GLuint name), {
    var texture = GLctx.createTexture();
    if (!texture) return;
    texture.name = name;
    GL.textures[name] = texture;
});
} // namespace

void WebClear(GLbitfield mask) {
    RemakeIfRestored();
    glClear(mask);
}

void WebBindTexture(GLenum target, GLuint texture) {
    if (target == GL_TEXTURE_2D) BoundTexture = texture;
    glBindTexture(target, texture);
}

void WebTexParameterf(GLenum target, GLenum name, GLfloat value) {
    if (target == GL_TEXTURE_2D && BoundTexture != 0) Textures[BoundTexture].Parameters[name] = value;
    glTexParameterf(target, name, value);
}

void WebTexParameteri(GLenum target, GLenum name, GLint value) {
    // The values GL takes here are enums and small counts, which a float holds exactly.
    WebTexParameterf(target, name, static_cast<GLfloat>(value));
}

void WebTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
                   GLint border, GLenum format, GLenum type, const GLvoid* pixels) {
    // Only the base level of a 2D texture is kept: the game uploads nothing else.
    if (target == GL_TEXTURE_2D && level == 0 && BoundTexture != 0) {
        Texture& kept = Textures[BoundTexture];
        kept.Uploaded = true;
        kept.InternalFormat = internalFormat;
        kept.Width = width;
        kept.Height = height;
        kept.Format = format;
        kept.Type = type;
        kept.Alignment = State.UnpackAlignment;
        std::size_t size = PixelBytes(width, height, format, type, State.UnpackAlignment);
        const auto* bytes = static_cast<const unsigned char*>(pixels);
        if (bytes != nullptr && size > 0) kept.Pixels.assign(bytes, bytes + size);
        else kept.Pixels.clear();
    }
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void WebPixelStorei(GLenum name, GLint value) {
    if (name == GL_UNPACK_ALIGNMENT) State.UnpackAlignment = value;
    glPixelStorei(name, value);
}

void WebClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha) {
    State.Clear[0] = red;
    State.Clear[1] = green;
    State.Clear[2] = blue;
    State.Clear[3] = alpha;
    glClearColor(red, green, blue, alpha);
}

void WebClearDepth(GLclampd depth) {
    State.Depth = depth;
    glClearDepth(depth);
}

void WebDepthFunc(GLenum func) {
    State.DepthFunc = func;
    glDepthFunc(func);
}

void WebBlendFunc(GLenum source, GLenum destination) {
    State.BlendSource = source;
    State.BlendDestination = destination;
    glBlendFunc(source, destination);
}

void WebViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    State.ViewportSet = true;
    State.Viewport[0] = x;
    State.Viewport[1] = y;
    State.Viewport[2] = width;
    State.Viewport[3] = height;
    glViewport(x, y, width, height);
}

void WebRemakeGL() {
    RenewEmulation();
    for (const auto& [name, texture] : Textures) {
        RenewTextureName(name);
        glBindTexture(GL_TEXTURE_2D, name);
        for (const auto& [parameter, value] : texture.Parameters)
            glTexParameterf(GL_TEXTURE_2D, parameter, value);
        if (!texture.Uploaded) continue;
        glPixelStorei(GL_UNPACK_ALIGNMENT, texture.Alignment);
        glTexImage2D(GL_TEXTURE_2D, 0, texture.InternalFormat, texture.Width, texture.Height, 0,
                     texture.Format, texture.Type,
                     texture.Pixels.empty() ? nullptr : texture.Pixels.data());
    }
    glBindTexture(GL_TEXTURE_2D, BoundTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, State.UnpackAlignment);
    glClearColor(State.Clear[0], State.Clear[1], State.Clear[2], State.Clear[3]);
    glClearDepth(State.Depth);
    glDepthFunc(State.DepthFunc);
    glBlendFunc(State.BlendSource, State.BlendDestination);
    if (State.ViewportSet)
        glViewport(State.Viewport[0], State.Viewport[1], State.Viewport[2], State.Viewport[3]);
}
