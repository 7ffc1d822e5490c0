// X11Backend.h - the window and message calls of Sys.h as the X11 window system answers them
// (X11Window, X11Events). Called by linux/LinuxBackend, the one unit that knows both window
// systems, for a run it put on X11; wayland/WaylandBackend.h is its twin.
#pragma once

#include "platform/Sys.h"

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
