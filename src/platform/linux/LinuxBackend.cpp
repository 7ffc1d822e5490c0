// Which window system a Linux run draws on: Wayland where a compositor answers, X11 otherwise,
// so X11 sessions and desktops that offer only XWayland keep working as before.
// QUORVIN_BACKEND=x11 or wayland takes one whatever the session is, for a compositor that
// misbehaves with the other.
//
// x11/ and wayland/ each answer the window and message calls of Sys.h under their own prefix
// (x11/X11Backend.h, wayland/WaylandBackend.h); this unit, the only one that knows both, picks
// one when the window is made and sends every call of the run there. Neither window system
// includes the other's files.
//
// What both run on lives beside this file, in linux/: LinuxQueue (the message queue),
// LinuxKeys (keysyms to virtual keys), LinuxKeyboard (the keyboard the loop has taken),
// LinuxProcess (start-up, the close signals, the counter), LinuxFiles (over posix/PosixFiles,
// which the browser shares) and LinuxConsole.
#include "platform/wayland/WaylandBackend.h"
#include "platform/x11/X11Backend.h"

#include <cstdlib>
#include <cstring>

namespace {
bool OnWayland = false;

bool ChooseWayland() {
    const char* forced = std::getenv("QUORVIN_BACKEND");
    if (forced != nullptr && std::strcmp(forced, "x11") == 0) return false;
    // Asked for by name there is no quiet fall back to X11, which would hide the trouble: the
    // window then fails for want of a compositor.
    if (forced != nullptr && std::strcmp(forced, "wayland") == 0) {
        WaylandConnect();
        return true;
    }
    const char* name = std::getenv("WAYLAND_DISPLAY");
    return name != nullptr && *name != '\0' && WaylandConnect();
}
} // namespace

bool CreateGameWindow(std::int32_t width, std::int32_t height, bool fullScreen,
                      std::int32_t bitsPerPixel, SysWndProc windowProc) {
    OnWayland = ChooseWayland();
    return OnWayland ? WaylandCreateGameWindow(width, height, fullScreen, bitsPerPixel, windowProc)
                     : X11CreateGameWindow(width, height, fullScreen, bitsPerPixel, windowProc);
}

void DestroyGameWindow(bool fullScreen) {
    OnWayland ? WaylandDestroyGameWindow(fullScreen) : X11DestroyGameWindow(fullScreen);
}

void SysSwapBuffers() {
    OnWayland ? WaylandSwapBuffers() : X11SwapBuffers();
}

bool SysPeekMessage(SysMessage& msg) {
    return OnWayland ? WaylandPeekMessage(msg) : X11PeekMessage(msg);
}

void SysTranslateMessage(const SysMessage& msg) {
    OnWayland ? WaylandTranslateMessage(msg) : X11TranslateMessage(msg);
}

void SysDispatchMessage(const SysMessage& msg) {
    OnWayland ? WaylandDispatchMessage(msg) : X11DispatchMessage(msg);
}

void SysPostQuitMessage(int exitCode) {
    OnWayland ? WaylandPostQuitMessage(exitCode) : X11PostQuitMessage(exitCode);
}

bool SysPostMessage(std::uint32_t message, WParam wParam, LParam lParam) {
    return OnWayland ? WaylandPostMessage(message, wParam, lParam)
                     : X11PostMessage(message, wParam, lParam);
}

LResult SysDefWindowProc(SysWindow window, std::uint32_t message, WParam wParam, LParam lParam) {
    return OnWayland ? WaylandDefWindowProc(window, message, wParam, lParam)
                     : X11DefWindowProc(window, message, wParam, lParam);
}
