// LinuxBackend.h - the two window systems of the Linux build, one of which a run takes.
//
// The X11 backend (x11/) and the Wayland one (wayland/) both implement the window and message
// calls of Sys.h under their own prefix; LinuxBackend.cpp picks one when the window is made and
// sends every call of the run there. The process, the clock, the files and the console are the
// same POSIX calls for both (x11/X11Process, X11Files, X11Console).
#pragma once

#include "platform/Sys.h"

// The keyboard as of the last key message taken from the queue, as Windows keeps it for
// TranslateMessage: which keys are down, and the two locks. Each window system keeps one.
struct TrackedKeyboard {
    bool KeyIsDown[256] = {};
    bool CapsLockOn = false;
    bool NumLockOn = false;
};
// Takes in a key message as it leaves the queue: a lock key's press toggles its lock.
void TrackKey(TrackedKeyboard& keys, const SysMessage& msg);

bool X11CreateGameWindow(std::int32_t width, std::int32_t height, bool fullScreen,
                         std::int32_t bitsPerPixel, SysWndProc windowProc);
void X11DestroyGameWindow(bool fullScreen);
void X11SwapBuffers();
bool X11PeekMessage(SysMessage& msg);
void X11TranslateMessage(const SysMessage& msg);
void X11DispatchMessage(const SysMessage& msg);
void X11PostQuitMessage(int exitCode);
bool X11PostMessage(std::uint32_t message, WParam wParam, LParam lParam);
LResult X11DefWindowProc(SysWindow window, std::uint32_t message, WParam wParam, LParam lParam);

// Connects to the compositor WAYLAND_DISPLAY names; false when there is none or it does not
// answer, with nothing left open.
bool WaylandConnect();
bool WaylandCreateGameWindow(std::int32_t width, std::int32_t height, bool fullScreen,
                             std::int32_t bitsPerPixel, SysWndProc windowProc);
void WaylandDestroyGameWindow(bool fullScreen);
void WaylandSwapBuffers();
bool WaylandPeekMessage(SysMessage& msg);
void WaylandTranslateMessage(const SysMessage& msg);
void WaylandDispatchMessage(const SysMessage& msg);
void WaylandPostQuitMessage(int exitCode);
bool WaylandPostMessage(std::uint32_t message, WParam wParam, LParam lParam);
LResult WaylandDefWindowProc(SysWindow window, std::uint32_t message, WParam wParam, LParam lParam);
