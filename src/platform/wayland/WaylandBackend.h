// WaylandBackend.h - the window and message calls of Sys.h as a Wayland compositor answers them
// (WaylandWindow, WaylandEvents). Called by linux/LinuxBackend, the one unit that knows both
// window systems, for a run it put on Wayland; x11/X11Backend.h is its twin.
#pragma once

#include "platform/Sys.h"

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
