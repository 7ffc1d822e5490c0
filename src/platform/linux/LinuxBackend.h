// LinuxBackend.h - the two window systems of the Linux build, one of which a run takes.
//
// x11/ and wayland/ each answer the window and message calls of Sys.h under their own prefix,
// declared here; LinuxBackend.cpp, the only unit that calls both, picks one when the window is
// made and sends every call of the run there. Neither window system includes the other's files.
//
// What both run on lives beside this file, in linux/: LinuxQueue (the message queue),
// LinuxKeys (keysyms to virtual keys), LinuxKeyboard (the keyboard the loop has taken),
// LinuxProcess (start-up, the close signals, the counter), LinuxFiles (over posix/PosixFiles,
// which the browser shares) and LinuxConsole.
#pragma once

#include "platform/Sys.h"

// Answered by x11/ (X11Window, X11Events), for LinuxBackend.cpp to send the run's calls on.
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

// Answered by wayland/ (WaylandWindow, WaylandEvents), likewise.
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
