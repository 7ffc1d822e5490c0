// The game window on Wayland: an xdg-shell toplevel with an EGL context for desktop OpenGL, made
// and released in the same steps (and with the same console lines) as on X11 and Windows. It is
// drawn at the scale of the outputs it shows on, so at scale 2 the 800x600 window has a buffer
// of 1600x1200 and the game sees a client area of that size, as on Windows at 192 DPI.
#include "platform/wayland/WaylandState.h"

#include "platform/Console.h"
#include "platform/OpenGLFuncs.h"
#include "platform/wayland/WaylandBackend.h"
#include "platform/linux/LinuxQueue.h"
#include "platform/wayland/WaylandKeys.h"

#include <EGL/eglext.h>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <libdecor.h>
#include <wayland-cursor.h>

WaylandWindowRecord Wayland;

namespace {
// The window's title and the name of the desktop entry, which docks match the app id with.
constexpr const char* Title = "OpenGL";
constexpr const char* AppId = "quorvin";

void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) {
    xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener ShellListener = {Ping};

WaylandOutput* FindOutput(wl_output* output) {
    for (WaylandOutput& known : Wayland.Outputs)
        if (known.Output == output && output != nullptr) return &known;
    return nullptr;
}

void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t) {}
void OutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
void OutputDone(void*, wl_output*) {
    ApplyScale();
}
void OutputScale(void*, wl_output* output, std::int32_t scale) {
    if (WaylandOutput* known = FindOutput(output)) known->Scale = scale > 0 ? scale : 1;
}
// Bound at version 2: the name and description of version 4 never come.
const wl_output_listener OutputListener = {OutputGeometry, OutputMode, OutputDone,
                                           OutputScale,    nullptr,    nullptr};

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
    return static_cast<T*>(
        wl_registry_bind(registry, name, interface, offered < wanted ? offered : wanted));
}

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        Wayland.Compositor =
            Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        Wayland.Shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        Wayland.Shell = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(Wayland.Shell, &ShellListener, nullptr);
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && Wayland.Seat == nullptr) {
        Wayland.Seat = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
        ListenToSeat(Wayland.Seat);
    } else if (std::strcmp(interface, zxdg_decoration_manager_v1_interface.name) == 0) {
        Wayland.Decorations = Bind<zxdg_decoration_manager_v1>(
            registry, name, &zxdg_decoration_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        Wayland.Viewporter =
            Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (std::strcmp(interface, wp_fractional_scale_manager_v1_interface.name) == 0) {
        Wayland.FractionalScales = Bind<wp_fractional_scale_manager_v1>(
            registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        for (WaylandOutput& slot : Wayland.Outputs) {
            if (slot.Output != nullptr) continue;
            slot = WaylandOutput{Bind<wl_output>(registry, name, &wl_output_interface, version, 2),
                                 name, 1, false};
            wl_output_add_listener(slot.Output, &OutputListener, nullptr);
            break;
        }
    }
}

void GlobalRemove(void*, wl_registry*, std::uint32_t name) {
    for (WaylandOutput& slot : Wayland.Outputs) {
        if (slot.Output == nullptr || slot.Name != name) continue;
        wl_output_destroy(slot.Output);
        slot = WaylandOutput{};
        ApplyScale();
    }
}
const wl_registry_listener RegistryListener = {Global, GlobalRemove};

void SurfaceEnter(void*, wl_surface*, wl_output* output) {
    if (WaylandOutput* known = FindOutput(output)) known->Entered = true;
    ApplyScale();
}
void SurfaceLeave(void*, wl_surface*, wl_output* output) {
    if (WaylandOutput* known = FindOutput(output)) known->Entered = false;
    ApplyScale();
}
const wl_surface_listener SurfaceListener = {SurfaceEnter, SurfaceLeave};

void PreferredScale(void*, wp_fractional_scale_v1*, std::uint32_t scale) {
    Wayland.FractionalScale120 = static_cast<int>(scale);
    ApplyScale();
}
const wp_fractional_scale_v1_listener FractionalListener = {PreferredScale};

// The size the compositor asks for takes effect with the configure that ends it.
void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t width, std::int32_t height,
                       wl_array* states) {
    Wayland.PendingWidth = width;
    Wayland.PendingHeight = height;
    Wayland.PendingFull = Wayland.PendingMaximised = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
        if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) Wayland.PendingFull = true;
        if (state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED) Wayland.PendingMaximised = true;
    }
}
void ToplevelClose(void*, xdg_toplevel*) {
    WaylandPost(WmClose, 0, 0, 0);
}
// Bound at version 2: the bounds and capabilities of later versions never come.
const xdg_toplevel_listener ToplevelListener = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

void ShellSurfaceConfigure(void*, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    WaylandResize(Wayland.PendingWidth, Wayland.PendingHeight,
                  Wayland.PendingFull || Wayland.PendingMaximised);
}
const xdg_surface_listener ShellSurfaceListener = {ShellSurfaceConfigure};

int ChannelBits(std::int32_t bitsPerPixel) {
    if (bitsPerPixel >= 24) return 8;
    if (bitsPerPixel >= 15) return 5;
    return 1;
}

// A config for a window of desktop GL with these colour bits and no alpha: a buffer with alpha
// would let the desktop show through where the game clears to half alpha. EGL lists the deepest
// configs first (10 bits a channel), which not every compositor shows right; the exact match
// comes first, then any without alpha, then the deepest.
bool ChooseConfig(EGLDisplay display, int channelBits, EGLConfig& chosen) {
    const EGLint request[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                              EGL_RED_SIZE,     channelBits,    EGL_GREEN_SIZE,      channelBits,
                              EGL_BLUE_SIZE,    channelBits,    EGL_DEPTH_SIZE,      16,
                              EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    if (!eglChooseConfig(display, request, configs, 64, &count) || count < 1) return false;
    int best = -1, bestRank = 3;
    for (EGLint i = 0; i < count; ++i) {
        EGLint red = 0, green = 0, blue = 0, alpha = 0;
        eglGetConfigAttrib(display, configs[i], EGL_RED_SIZE, &red);
        eglGetConfigAttrib(display, configs[i], EGL_GREEN_SIZE, &green);
        eglGetConfigAttrib(display, configs[i], EGL_BLUE_SIZE, &blue);
        eglGetConfigAttrib(display, configs[i], EGL_ALPHA_SIZE, &alpha);
        bool exact = red == channelBits && green == channelBits && blue == channelBits;
        int rank = alpha != 0 ? 2 : exact ? 0 : 1;
        if (rank < bestRank) {
            best = i;
            bestRank = rank;
        }
    }
    chosen = configs[best];
    return true;
}

// Creation's failure path: release what exists, then name the step that failed.
bool Fail(const char* line) {
    WaylandDestroyGameWindow(false);
    ConsoleLine(line);
    return false;
}

void ReleaseGlobals() {
    if (Wayland.Cursors != nullptr) wl_cursor_theme_destroy(Wayland.Cursors);
    if (Wayland.CursorSurface != nullptr) wl_surface_destroy(Wayland.CursorSurface);
    if (Wayland.Pointer != nullptr) wl_pointer_destroy(Wayland.Pointer);
    if (Wayland.Keyboard != nullptr) wl_keyboard_destroy(Wayland.Keyboard);
    if (Wayland.Seat != nullptr) wl_seat_destroy(Wayland.Seat);
    for (WaylandOutput& slot : Wayland.Outputs)
        if (slot.Output != nullptr) wl_output_destroy(slot.Output);
    if (Wayland.FractionalScales != nullptr)
        wp_fractional_scale_manager_v1_destroy(Wayland.FractionalScales);
    if (Wayland.Viewporter != nullptr) wp_viewporter_destroy(Wayland.Viewporter);
    if (Wayland.Decorations != nullptr) zxdg_decoration_manager_v1_destroy(Wayland.Decorations);
    if (Wayland.Shell != nullptr) xdg_wm_base_destroy(Wayland.Shell);
    if (Wayland.Shm != nullptr) wl_shm_destroy(Wayland.Shm);
    if (Wayland.Compositor != nullptr) wl_compositor_destroy(Wayland.Compositor);
    if (Wayland.Registry != nullptr) wl_registry_destroy(Wayland.Registry);
}

// Waits, dispatching, until the compositor has configured the window, at most a few seconds.
bool WaitUntilConfigured() {
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (!Wayland.Configured && !Wayland.DisplayLost) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= 5) return false;
        PumpEvents(50);
    }
    return Wayland.Configured;
}
} // namespace

LResult WaylandSend(std::uint32_t message, WParam wParam, LParam lParam) {
    if (Wayland.Surface == nullptr || Wayland.Proc == nullptr) return 0;
    return Wayland.Proc(WaylandWindowId(), message, wParam, lParam);
}

bool WaylandConnect() {
    Wayland = WaylandWindowRecord{};
    // A socket named relative to no runtime folder cannot be found; libwayland would only say
    // so on standard error, which is the failure report's.
    const char* name = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((name == nullptr || name[0] != '/') && (runtime == nullptr || *runtime == '\0'))
        return false;
    Wayland.Connection = wl_display_connect(nullptr);
    if (Wayland.Connection == nullptr) return false;
    Wayland.Registry = wl_display_get_registry(Wayland.Connection);
    wl_registry_add_listener(Wayland.Registry, &RegistryListener, nullptr);
    // The globals, then what binding them brought (the outputs' scales, the seat's devices).
    if (wl_display_roundtrip(Wayland.Connection) < 0 ||
        wl_display_roundtrip(Wayland.Connection) < 0 || Wayland.Compositor == nullptr ||
        Wayland.Shell == nullptr) {
        // Not a desktop compositor this game can have a window on.
        ReleaseGlobals();
        wl_display_disconnect(Wayland.Connection);
        Wayland = WaylandWindowRecord{};
        return false;
    }
    return true;
}

void WaylandResize(int width, int height, bool fixed) {
    // 0 leaves the size to the window: the one it had before full screen or maximised.
    if (width <= 0 || height <= 0) {
        width = Wayland.NormalWidth;
        height = Wayland.NormalHeight;
    } else if (!fixed) {
        Wayland.NormalWidth = width;
        Wayland.NormalHeight = height;
    }
    Wayland.LogicalWidth = width;
    Wayland.LogicalHeight = height;
    Wayland.Configured = true;
    ApplyScale();
}

void ApplyScale() {
    if (Wayland.Surface == nullptr || !Wayland.Configured) return;
    int scale = Wayland.FractionalScale120;
    if (scale <= 0 || Wayland.Viewporter == nullptr) {
        // Whole scales: the highest of the outputs the window shows on; before it shows on
        // any, the highest there is, so the first frame is sharp on a single output.
        int entered = 0, any = 1;
        for (const WaylandOutput& slot : Wayland.Outputs) {
            if (slot.Output == nullptr) continue;
            if (slot.Entered && slot.Scale > entered) entered = slot.Scale;
            if (slot.Scale > any) any = slot.Scale;
        }
        scale = (entered > 0 ? entered : any) * WholeScale;
    }
    Wayland.Scale120 = scale;
    // Rounded half away from zero, as the fractional scale asks.
    int width = (Wayland.LogicalWidth * scale + WholeScale / 2) / WholeScale;
    int height = (Wayland.LogicalHeight * scale + WholeScale / 2) / WholeScale;
    if (Wayland.Viewport != nullptr) {
        wl_surface_set_buffer_scale(Wayland.Surface, 1);
        wp_viewport_set_destination(Wayland.Viewport, Wayland.LogicalWidth, Wayland.LogicalHeight);
    } else {
        wl_surface_set_buffer_scale(Wayland.Surface, scale / WholeScale);
    }
    if (Wayland.EglWindow != nullptr) wl_egl_window_resize(Wayland.EglWindow, width, height, 0, 0);
    if (width == Wayland.ClientWidth && height == Wayland.ClientHeight) return;
    Wayland.ClientWidth = width;
    Wayland.ClientHeight = height;
    WaylandPost(WmSize, 0,
                MakeLParam(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)),
                0);
}

bool WaylandCreateGameWindow(std::int32_t width, std::int32_t height, bool,
                             std::int32_t bitsPerPixel, SysWndProc windowProc) {
    if (Wayland.Connection == nullptr) {
        // Like a class that cannot be registered: nothing was made, so nothing is released.
        ConsoleLine("Error: Failed to connect to the Wayland compositor!");
        return false;
    }
    Wayland.Proc = windowProc;
    Wayland.NormalWidth = Wayland.LogicalWidth = width > 0 ? width : 1;
    Wayland.NormalHeight = Wayland.LogicalHeight = height > 0 ? height : 1;

    Wayland.EglDisplay =
        eglGetPlatformDisplay(EGL_PLATFORM_WAYLAND_KHR, Wayland.Connection, nullptr);
    EGLConfig config{};
    if (Wayland.EglDisplay == EGL_NO_DISPLAY ||
        !eglInitialize(Wayland.EglDisplay, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API) ||
        !(ChooseConfig(Wayland.EglDisplay, ChannelBits(bitsPerPixel), config) ||
          ChooseConfig(Wayland.EglDisplay, 1, config)))
        return Fail("Error: Failed to find a suitable pixel format");

    Wayland.Surface = wl_compositor_create_surface(Wayland.Compositor);
    if (Wayland.Surface == nullptr) return Fail("Error: Failed to create window!");
    wl_surface_add_listener(Wayland.Surface, &SurfaceListener, nullptr);
    if (Wayland.Viewporter != nullptr && Wayland.FractionalScales != nullptr) {
        Wayland.Viewport = wp_viewporter_get_viewport(Wayland.Viewporter, Wayland.Surface);
        Wayland.FractionalScale = wp_fractional_scale_manager_v1_get_fractional_scale(
            Wayland.FractionalScales, Wayland.Surface);
        wp_fractional_scale_v1_add_listener(Wayland.FractionalScale, &FractionalListener, nullptr);
    }
    if (Wayland.Decorations != nullptr) {
        Wayland.ShellSurface = xdg_wm_base_get_xdg_surface(Wayland.Shell, Wayland.Surface);
        xdg_surface_add_listener(Wayland.ShellSurface, &ShellSurfaceListener, nullptr);
        Wayland.Toplevel = xdg_surface_get_toplevel(Wayland.ShellSurface);
        xdg_toplevel_add_listener(Wayland.Toplevel, &ToplevelListener, nullptr);
        xdg_toplevel_set_title(Wayland.Toplevel, Title);
        xdg_toplevel_set_app_id(Wayland.Toplevel, AppId);
        // The compositor draws the title bar and the borders.
        Wayland.Decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(Wayland.Decorations,
                                                                                Wayland.Toplevel);
        zxdg_toplevel_decoration_v1_set_mode(Wayland.Decoration,
                                             ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
        wl_surface_commit(Wayland.Surface);
    } else if (!DecorateWithLibdecor(Title, AppId)) {
        return Fail("Error: Failed to create window!");
    }
    // The configure brought the buffer's size at the scale known by now, queued as WmSize.
    if (!WaitUntilConfigured()) return Fail("Error: Failed to create window!");
    const int bufferWidth = Wayland.ClientWidth, bufferHeight = Wayland.ClientHeight;

    // Windows sends these from inside window creation, before any context exists.
    WaylandSend(WmCreate, 0, 0);
    WaylandSend(WmSize, 0,
                MakeLParam(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)));

    Wayland.Context = eglCreateContext(Wayland.EglDisplay, config, EGL_NO_CONTEXT, nullptr);
    if (Wayland.Context == EGL_NO_CONTEXT)
        return Fail("Error: Failed to create an OpenGL rendering context");
    // Made at the buffer's size: the first frame sets the window's size where it floats.
    Wayland.EglWindow = wl_egl_window_create(Wayland.Surface, bufferWidth, bufferHeight);
    if (Wayland.EglWindow != nullptr)
        Wayland.EglSurface = eglCreateWindowSurface(
            Wayland.EglDisplay, config, reinterpret_cast<EGLNativeWindowType>(Wayland.EglWindow),
            nullptr);
    if (Wayland.EglSurface == EGL_NO_SURFACE ||
        !eglMakeCurrent(Wayland.EglDisplay, Wayland.EglSurface, Wayland.EglSurface,
                        Wayland.Context))
        return Fail("Error: Failed to activate OpenGL rendering context");
    // Presenting never waits for the compositor: a window it does not show (another
    // workspace, minimised) must still answer its messages. SysSwapBuffers paces the frames.
    eglSwapInterval(Wayland.EglDisplay, 0);
    ResizeScene(width, height);
    return true;
}

bool ReportLostCompositor() {
    if (!Wayland.DisplayLost) return false;
    if (!Wayland.LossReported) ConsoleLine("Error: Lost the connection to the Wayland compositor!");
    Wayland.LossReported = true;
    return true;
}

void WaylandDestroyGameWindow(bool) {
    // The round trip also finds a connection that broke since the last frame.
    if (Wayland.Connection != nullptr && !Wayland.DisplayLost &&
        wl_display_roundtrip(Wayland.Connection) < 0)
        Wayland.DisplayLost = true;
    if (ReportLostCompositor()) {
        // Nothing can be released on a dead connection; the process ends next.
        if (Wayland.Surface != nullptr) WaylandSend(WmDestroy, 0, 0);
        QueueRemoveWindow(WaylandWindowId());
        ForgetKeymap();
        Wayland = WaylandWindowRecord{};
        return;
    }
    EGLDisplay egl = Wayland.EglDisplay;
    if (egl != EGL_NO_DISPLAY &&
        !eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT))
        ConsoleLine("Error: Failed to free device context");
    // Like wglDeleteContext, deleting a context that was never made counts as a failure.
    if (Wayland.Context == EGL_NO_CONTEXT || !eglDestroyContext(egl, Wayland.Context))
        ConsoleLine("Error: Failed to releae rendering context");
    Wayland.Context = EGL_NO_CONTEXT;
    if (Wayland.EglSurface != EGL_NO_SURFACE) eglDestroySurface(egl, Wayland.EglSurface);
    if (Wayland.EglWindow != nullptr) wl_egl_window_destroy(Wayland.EglWindow);
    if (egl != EGL_NO_DISPLAY) eglTerminate(egl);

    if (Wayland.Surface != nullptr) {
        WaylandSend(WmDestroy, 0, 0);
        QueueRemoveWindow(WaylandWindowId());
    }
    if (Wayland.FrameDone != nullptr) wl_callback_destroy(Wayland.FrameDone);
    if (Wayland.Frame != nullptr) libdecor_frame_unref(Wayland.Frame);
    if (Wayland.Decor != nullptr) libdecor_unref(Wayland.Decor);
    if (Wayland.Decoration != nullptr) zxdg_toplevel_decoration_v1_destroy(Wayland.Decoration);
    if (Wayland.Toplevel != nullptr) xdg_toplevel_destroy(Wayland.Toplevel);
    if (Wayland.ShellSurface != nullptr) xdg_surface_destroy(Wayland.ShellSurface);
    if (Wayland.FractionalScale != nullptr) wp_fractional_scale_v1_destroy(Wayland.FractionalScale);
    if (Wayland.Viewport != nullptr) wp_viewport_destroy(Wayland.Viewport);
    if (Wayland.Surface != nullptr) wl_surface_destroy(Wayland.Surface);
    ForgetKeymap();
    ReleaseGlobals();
    if (Wayland.Connection != nullptr) {
        wl_display_flush(Wayland.Connection);
        wl_display_disconnect(Wayland.Connection);
    }
    Wayland = WaylandWindowRecord{};
}

void WaylandSwapBuffers() {
    if (Wayland.EglSurface == EGL_NO_SURFACE || Wayland.DisplayLost) return;
    // At most one frame ahead of what the compositor shows, as a swap interval of 1 would
    // keep it; but a frame it does not show in a tenth of a second no longer holds the loop.
    timespec start{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (Wayland.FrameDone != nullptr && !Wayland.DisplayLost) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (waited >= 100) break;
        PumpEvents(static_cast<int>(100 - waited));
    }
    if (Wayland.DisplayLost) return;
    RequestFrameDone();
    eglSwapBuffers(Wayland.EglDisplay, Wayland.EglSurface);
}
