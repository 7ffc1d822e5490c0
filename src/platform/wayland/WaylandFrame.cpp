// The window's frame where the compositor draws none (weston, GNOME's): libdecor draws title bar
// and borders, so the window can still be moved, resized and closed, and passes the
// compositor's configure and close on as an undecorated toplevel gets them.
#include "platform/wayland/WaylandState.h"

#include <libdecor.h>

namespace {
void DecorError(libdecor*, libdecor_error, const char*) {
    // The compositor and the frame cannot go on together: the loop ends the run as for a lost
    // compositor, with its one line.
    Wayland.DisplayLost = true;
}
// Filled in when used: the rest of each are reserved slots, left empty.
libdecor_interface DecorCalls{};

void FrameConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void*) {
    int width = 0, height = 0;
    if (!libdecor_configuration_get_content_size(configuration, frame, &width, &height))
        width = height = 0;
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    libdecor_configuration_get_window_state(configuration, &state);
    WaylandResize(width, height,
                  (state & (LIBDECOR_WINDOW_STATE_FULLSCREEN | LIBDECOR_WINDOW_STATE_MAXIMIZED)) !=
                      0);
    libdecor_state* content = libdecor_state_new(Wayland.LogicalWidth, Wayland.LogicalHeight);
    libdecor_frame_commit(frame, content, configuration);
    libdecor_state_free(content);
}

void FrameClose(libdecor_frame*, void*) {
    WaylandPost(WmClose, 0, 0, 0);
}

void FrameCommit(libdecor_frame*, void*) {
    // The frame changed its own parts; the game's next frame commits the window.
}

void DismissPopup(libdecor_frame*, const char*, void*) {}

libdecor_frame_interface FrameCalls{};
} // namespace

bool DecorateWithLibdecor(const char* title, const char* appId) {
    DecorCalls.error = DecorError;
    FrameCalls.configure = FrameConfigure;
    FrameCalls.close = FrameClose;
    FrameCalls.commit = FrameCommit;
    FrameCalls.dismiss_popup = DismissPopup;
    Wayland.Decor = libdecor_new(Wayland.Connection, &DecorCalls);
    if (Wayland.Decor == nullptr) return false;
    Wayland.Frame = libdecor_decorate(Wayland.Decor, Wayland.Surface, &FrameCalls, nullptr);
    if (Wayland.Frame == nullptr) return false;
    libdecor_frame_set_title(Wayland.Frame, title);
    libdecor_frame_set_app_id(Wayland.Frame, appId);
    libdecor_frame_map(Wayland.Frame);
    return true;
}
