// WaylandState.h - the game window's record, shared by the Wayland backend's units only.
#pragma once

#include "platform/Sys.h"
#include "platform/linux/LinuxKeyboard.h"

#include <EGL/egl.h>
#include <wayland-client.h>
#include <wayland-egl.h>

#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-decoration-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

struct libdecor;
struct libdecor_frame;
struct wl_cursor_theme;

// Scales are kept in 120ths, as the fractional scale counts them: 120 is 1, 240 is 2.
constexpr int WholeScale = 120;

struct WaylandOutput {
    wl_output* Output = nullptr;
    std::uint32_t Name = 0; // the registry's name, to find it when it goes
    int Scale = 1;
    bool Entered = false; // the window shows on it
};

struct WaylandWindowRecord {
    wl_display* Connection = nullptr; // open from the choice at start to teardown
    wl_registry* Registry = nullptr;
    wl_compositor* Compositor = nullptr;
    wl_shm* Shm = nullptr;
    xdg_wm_base* Shell = nullptr;
    wl_seat* Seat = nullptr;
    wl_pointer* Pointer = nullptr;
    wl_keyboard* Keyboard = nullptr;
    zxdg_decoration_manager_v1* Decorations = nullptr; // absent: libdecor draws them
    wp_viewporter* Viewporter = nullptr;
    wp_fractional_scale_manager_v1* FractionalScales = nullptr;
    static constexpr int MaxOutputs = 16;
    WaylandOutput Outputs[MaxOutputs];

    wl_surface* Surface = nullptr; // null while no window exists
    xdg_surface* ShellSurface = nullptr;
    xdg_toplevel* Toplevel = nullptr;
    zxdg_toplevel_decoration_v1* Decoration = nullptr;
    libdecor* Decor = nullptr;
    libdecor_frame* Frame = nullptr;
    wp_viewport* Viewport = nullptr;
    wp_fractional_scale_v1* FractionalScale = nullptr;
    wl_egl_window* EglWindow = nullptr;
    EGLDisplay EglDisplay = EGL_NO_DISPLAY;
    EGLContext Context = EGL_NO_CONTEXT;
    EGLSurface EglSurface = EGL_NO_SURFACE;
    wl_callback* FrameDone = nullptr; // the last frame's, until the compositor shows it
    wl_surface* CursorSurface = nullptr;
    wl_cursor_theme* Cursors = nullptr;
    int CursorScale = 0;
    SysWndProc Proc = nullptr;

    bool Configured = false;
    // The size in the compositor's units: the one it asked for last, the one it will ask for
    // next, and the size to come back to from full screen or maximised.
    int LogicalWidth = 0, LogicalHeight = 0;
    int PendingWidth = 0, PendingHeight = 0;
    int NormalWidth = 0, NormalHeight = 0;
    bool PendingFull = false, PendingMaximised = false;
    int FractionalScale120 = 0; // the compositor's preferred scale, 0 until told
    int Scale120 = WholeScale;  // what the buffer is drawn at
    int ClientWidth = 0;        // the buffer size last reported with WmSize
    int ClientHeight = 0;

    TrackedKeyboard Keys; // as of the last key message taken from the queue
    bool KeyboardFocus = false;
    // Key repeat as the compositor sets it: keys a second, delay in ms; the key held.
    int RepeatRate = 25, RepeatDelay = 600;
    std::uint32_t RepeatKey = 0;
    std::int64_t NextRepeatNs = 0;
    std::uint32_t RepeatTime = 0;

    // The pointer over the window, in buffer pixels, and its buttons held (MK_ flags).
    bool PointerInside = false;
    std::uint32_t PointerSerial = 0;
    int PointerX = 0, PointerY = 0;
    WParam Buttons = 0;

    bool DisplayLost = false; // the connection is broken: no request may follow
    bool GoneClosePosted = false;
    bool LossReported = false;
};

extern WaylandWindowRecord Wayland;

inline SysWindow WaylandWindowId() {
    return &Wayland;
}

// Sends a message to the window procedure at once; 0 without a window.
LResult WaylandSend(std::uint32_t message, WParam wParam, LParam lParam);
// Queues a message for the window with the pointer's place.
void WaylandPost(std::uint32_t message, WParam wParam, LParam lParam, std::uint32_t time);

// Reads and handles what the compositor sent, waiting at most timeoutMs for it; marks the
// display lost when the connection breaks.
void PumpEvents(int timeoutMs);
// Writes the line that says the compositor was lost, once; true when it is lost.
bool ReportLostCompositor();
// The buffer's size and scale from the window's size and the outputs' scales; reports a
// changed client size with WmSize.
void ApplyScale();
// Takes the window size (in the compositor's units) the compositor configured; 0 keeps the size
// the window had before it went full screen or maximised (fixed).
void WaylandResize(int width, int height, bool fixed);
// Asks to be told when the compositor shows the next frame (SysSwapBuffers waits for it).
void RequestFrameDone();
// The pointer's image over the window, at the window's scale.
void ShowArrow();
// The keyboard and pointer of the seat, as the seat's capabilities come and go.
void ListenToSeat(wl_seat* seat);
// Where the compositor draws no decorations: the window as a frame libdecor draws, its close
// request and size changes as the compositor's own would come; false when it cannot be made.
bool DecorateWithLibdecor(const char* title, const char* appId);
