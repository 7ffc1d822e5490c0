// The game window in the browser: the page's canvas with a WebGL context made through EGL (the
// immediate-mode emulation works only on a context made that way), made and released in the
// same steps, and with the same console lines, as on Windows.
#include "platform/web/WebState.h"

#include "platform/Console.h"
#include "platform/OpenGLFuncs.h"

#include <EGL/egl.h>
#include <emscripten.h>
#include <emscripten/html5.h>

WebWindowRecord GameWindow;

namespace {
EGLDisplay Display = EGL_NO_DISPLAY;
EGLSurface Surface = EGL_NO_SURFACE;
EGLContext Context = EGL_NO_CONTEXT;

// The browser may take the WebGL context away (a graphics driver's reset, a phone's page in the
// background) and give it back. Meanwhile the game runs on, its drawing going nowhere; given
// back, the context is made again as the next frame starts to draw, and the page's words go
// with that frame.
enum class Picture { Shown, Lost, Restored, Remade };
Picture PictureState = Picture::Shown;

// The page shows the canvas when a run starts and stops it when the run ends; the loading line
// under it has done its work.
EM_JS(bool, ClaimCanvas, (), {
    var canvas = document.getElementById('canvas');
    if (!canvas) return false;
    Module.canvas = canvas;
    var status = document.getElementById('status');
    if (status) status.textContent = '';
    return true;
});

// Waits for the browser's next animation frame: the frame just drawn is shown, and the page's
// events arrive meanwhile. The one place the run gives the browser its turn.
EM_ASYNC_JS(void, AwaitNextFrame, (), {
    await new Promise(function(resolve) { requestAnimationFrame(resolve); });
});

// A macrotask of its own, not a frame: the start does not wait for the display.
EM_ASYNC_JS(void, AwaitTurn, (), {
    await new Promise(function(resolve) { setTimeout(resolve, 0); });
});

// The page shows its words in place of the canvas while the picture is gone.
EM_JS(void, TellPicture, (bool shown), {
    if (Module.onPicture) Module.onPicture(shown);
});

EM_BOOL OnContextLost(int, const void*, void*) {
    PictureState = Picture::Lost;
    TellPicture(false);
    // Prevented, the loss lets the browser give the context back.
    return EM_TRUE;
}

EM_BOOL OnContextRestored(int, const void*, void*) {
    PictureState = Picture::Restored;
    return EM_TRUE;
}

void ListenToContext(bool on) {
    const char* canvas = "#canvas";
    emscripten_set_webglcontextlost_callback(canvas, nullptr, EM_TRUE, on ? OnContextLost : nullptr);
    emscripten_set_webglcontextrestored_callback(canvas, nullptr, EM_TRUE,
                                                 on ? OnContextRestored : nullptr);
}

bool Fail(const char* line) {
    DestroyGameWindow(false);
    ConsoleLine(line);
    return false;
}
} // namespace

void RemakeIfRestored() {
    if (PictureState != Picture::Restored) return;
    WebRemakeGL();
    PictureState = Picture::Remade;
}

void YieldToPage() {
    AwaitTurn();
}

LResult SendToWindow(std::uint32_t message, WParam wParam, LParam lParam) {
    if (!GameWindow.Open || GameWindow.Proc == nullptr) return 0;
    return GameWindow.Proc(GameWindowId(), message, wParam, lParam);
}

bool CreateGameWindow(std::int32_t, std::int32_t, bool, std::int32_t bitsPerPixel,
                      SysWndProc windowProc) {
    // The canvas's size is the page's to choose: the client area is what it shows.
    GameWindow = WebWindowRecord{};
    PictureState = Picture::Shown;
    if (!ClaimCanvas()) {
        ConsoleLine("Error: Failed to create window!");
        return false;
    }
    // Making the WebGL context is the start's longest step: a task of its own.
    YieldToPage();
    GameWindow.Open = true;
    GameWindow.Proc = windowProc;
    int width = 0, height = 0;
    FitDrawingBuffer(width, height);
    GameWindow.ClientWidth = width;
    GameWindow.ClientHeight = height;
    Display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0;
    if (Display == EGL_NO_DISPLAY || !eglInitialize(Display, &major, &minor))
        return Fail("Error: Failed to find a suitable pixel format");
    // No alpha: the clear colour's alpha of 0.5 must not let the page show through.
    EGLint channel = bitsPerPixel >= 24 ? 8 : 5;
    const EGLint request[] = {EGL_RED_SIZE,   channel, EGL_GREEN_SIZE, channel,
                              EGL_BLUE_SIZE,  channel, EGL_ALPHA_SIZE, 0,
                              EGL_DEPTH_SIZE, 16,      EGL_SAMPLES,    0,
                              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (!eglChooseConfig(Display, request, &config, 1, &found) || found < 1)
        return Fail("Error: Failed to find a suitable pixel format");
    Surface = eglCreateWindowSurface(Display, config, 0, nullptr);
    if (Surface == EGL_NO_SURFACE) return Fail("Error: Failed to set the pixel format");
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    Context = eglCreateContext(Display, config, EGL_NO_CONTEXT, version);
    if (Context == EGL_NO_CONTEXT)
        return Fail("Error: Failed to create an OpenGL rendering context");
    if (!eglMakeCurrent(Display, Surface, Surface, Context))
        return Fail("Error: Failed to activate OpenGL rendering context");
    ListenToContext(true);

    YieldToPage();
    // Windows sends these from inside window creation, before the context exists; here GL
    // calls without a context fail outright, so they come once it is current.
    InstallEventHandlers();
    EM_ASM({
        Module.windowOpen = true;
        if (Module.onWindowOpen) Module.onWindowOpen();
    });
    SendToWindow(WmCreate, 0, 0);
    SendToWindow(WmSize, 0,
                 MakeLParam(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)));
    ResizeScene(width, height);
    // The font and the table come next: another task.
    YieldToPage();
    return true;
}

void DestroyGameWindow(bool) {
    if (Context != EGL_NO_CONTEXT) ListenToContext(false);
    if (Display != EGL_NO_DISPLAY &&
        !eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT))
        ConsoleLine("Error: Failed to free device context");
    // As on Windows, deleting a context that was never made counts as a failure.
    if (Context == EGL_NO_CONTEXT || !eglDestroyContext(Display, Context))
        ConsoleLine("Error: Failed to releae rendering context");
    Context = EGL_NO_CONTEXT;
    if (Surface != EGL_NO_SURFACE) eglDestroySurface(Display, Surface);
    Surface = EGL_NO_SURFACE;
    if (GameWindow.Open) {
        SendToWindow(WmDestroy, 0, 0);
        RemoveEventHandlers();
    }
    if (Display != EGL_NO_DISPLAY) eglTerminate(Display);
    Display = EGL_NO_DISPLAY;
    GameWindow = WebWindowRecord{};
}

void SysSwapBuffers() {
    if (!GameWindow.Open) return;
    eglSwapBuffers(Display, Surface);
    ++GameWindow.Frames;
    if (PictureState == Picture::Remade) {
        PictureState = Picture::Shown;
        TellPicture(true);
    }
    // The first frame's time from the navigation, for tools/bench --web.
    static bool shown = false;
    if (!shown) EM_ASM({ Module.firstFrameAt = performance.now(); });
    shown = true;
    AwaitNextFrame();
}
