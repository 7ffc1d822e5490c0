// The message loop's side of the Wayland backend: the seat's pointer and keyboard events become
// the messages Windows would post, with the compositor's key repeat, and they reach the window
// procedure through the same queue as on X11.
#include "platform/wayland/WaylandState.h"

#include "platform/wayland/WaylandBackend.h"
#include "platform/linux/LinuxKeyboard.h"
#include "platform/linux/LinuxProcess.h"
#include "platform/linux/LinuxQueue.h"
#include "platform/wayland/WaylandKeys.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <wayland-cursor.h>

namespace {
std::uint32_t MessageTime = 0;

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

LParam PackPoint(int x, int y) {
    return MakeLParam(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

WParam MouseFlags() {
    WParam flags = Wayland.Buttons;
    if (ShiftHeld()) flags |= MkShift;
    if (ControlHeld()) flags |= MkControl;
    return flags;
}

// Surface coordinates to the buffer's pixels, which the game's client area is.
int ToPixels(wl_fixed_t value) {
    return static_cast<int>(wl_fixed_to_double(value) * Wayland.Scale120 / WholeScale);
}

void PostKey(std::uint32_t key, bool down, bool repeat, std::uint32_t time) {
    std::uint32_t code = KeyToVirtualKey(key);
    if (code == 0) return;
    // Alt held (or Alt itself), without Control, and F10 make system keys, as on X11.
    bool alt = AltHeld() || code == 18;
    bool system = code == 121 || (alt && !ControlHeld());
    std::uint32_t message =
        down ? (system ? WmSysKeyDown : WmKeyDown) : (system ? WmSysKeyUp : WmKeyUp);
    std::uint32_t bits = 1 | ((key & 0xFF) << 16);
    if (alt) bits |= 1u << 29;
    if (!down || repeat) bits |= 1u << 30;
    if (!down) bits |= 1u << 31;
    MessageTime = time;
    WaylandPost(message, code, static_cast<LParam>(static_cast<std::int32_t>(bits)), time);
}

// ---- Pointer -----------------------------------------------------------------------------------

void PointerEnter(void*, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
    // libdecor's borders are surfaces of their own.
    Wayland.PointerInside = surface == Wayland.Surface && surface != nullptr;
    if (!Wayland.PointerInside) return;
    Wayland.PointerSerial = serial;
    Wayland.PointerX = ToPixels(x);
    Wayland.PointerY = ToPixels(y);
    ShowArrow();
    WaylandPost(WmMouseMove, MouseFlags(), PackPoint(Wayland.PointerX, Wayland.PointerY),
                MessageTime);
}

void PointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {
    // Buttons let go outside are not told; Windows tells a window without capture none either.
    Wayland.PointerInside = false;
    Wayland.Buttons = 0;
}

void PointerMotion(void*, wl_pointer*, std::uint32_t time, wl_fixed_t x, wl_fixed_t y) {
    if (!Wayland.PointerInside) return;
    Wayland.PointerX = ToPixels(x);
    Wayland.PointerY = ToPixels(y);
    MessageTime = time;
    // Held buttons keep the pointer's events coming beyond the window; Windows reports nothing
    // outside the client area to a window that has not captured the mouse.
    if (Wayland.PointerX < 0 || Wayland.PointerY < 0 || Wayland.PointerX >= Wayland.ClientWidth ||
        Wayland.PointerY >= Wayland.ClientHeight)
        return;
    WaylandPost(WmMouseMove, MouseFlags(), PackPoint(Wayland.PointerX, Wayland.PointerY), time);
}

void PointerButton(void*, wl_pointer*, std::uint32_t, std::uint32_t time, std::uint32_t button,
                   std::uint32_t state) {
    if (!Wayland.PointerInside) return;
    bool down = state == WL_POINTER_BUTTON_STATE_PRESSED;
    WParam flag = button == BTN_LEFT     ? MkLButton
                  : button == BTN_RIGHT  ? MkRButton
                  : button == BTN_MIDDLE ? MkMButton
                                         : 0;
    if (flag == 0) return;
    Wayland.Buttons = down ? (Wayland.Buttons | flag) : (Wayland.Buttons & ~flag);
    std::uint32_t message = flag == MkLButton   ? (down ? WmLButtonDown : WmLButtonUp)
                            : flag == MkRButton ? (down ? WmRButtonDown : WmRButtonUp)
                                                : (down ? WmMButtonDown : WmMButtonUp);
    MessageTime = time;
    WaylandPost(message, MouseFlags(), PackPoint(Wayland.PointerX, Wayland.PointerY), time);
}

void PointerAxis(void*, wl_pointer*, std::uint32_t time, std::uint32_t axis, wl_fixed_t value) {
    if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL || value == 0) return;
    // One notch a report, up as positive, as on X11.
    WParam delta = static_cast<std::uint16_t>(value < 0 ? WheelDelta : -WheelDelta);
    MessageTime = time;
    WaylandPost(WmMouseWheel, delta << 16 | MouseFlags(),
                PackPoint(Wayland.PointerX, Wayland.PointerY), time);
}

void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// Bound at version 5 at most: version 8's high-resolution wheel never comes.
const wl_pointer_listener PointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, nullptr};

// ---- Keyboard ----------------------------------------------------------------------------------

void KeyboardKeymap(void*, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    TakeKeymap(format, fd, size);
}

void KeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
    if (surface != Wayland.Surface || surface == nullptr) return;
    Wayland.KeyboardFocus = true;
    WaylandPost(WmSetFocus, 0, 0, MessageTime);
}

void KeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface* surface) {
    if (!Wayland.KeyboardFocus || surface != Wayland.Surface) return;
    Wayland.KeyboardFocus = false;
    Wayland.RepeatKey = 0;
    WaylandPost(WmKillFocus, 0, 0, MessageTime);
}

void KeyboardKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key,
                 std::uint32_t state) {
    if (!Wayland.KeyboardFocus) return;
    bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    PostKey(key, down, false, time);
    // The compositor sends one press for a held key; the repeats are the client's to make.
    if (down && KeyRepeats(key) && Wayland.RepeatRate > 0) {
        Wayland.RepeatKey = key + 1;
        Wayland.RepeatTime = time;
        Wayland.NextRepeatNs = NowNs() + static_cast<std::int64_t>(Wayland.RepeatDelay) * 1000000;
    } else if (!down && Wayland.RepeatKey == key + 1) {
        Wayland.RepeatKey = 0;
    }
}

void KeyboardModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                       std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    TakeModifiers(depressed, latched, locked, group);
}

void KeyboardRepeatInfo(void*, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
    Wayland.RepeatRate = rate > 0 ? rate : 0;
    Wayland.RepeatDelay = delay > 0 ? delay : 0;
}

const wl_keyboard_listener KeyboardListener = {KeyboardKeymap,    KeyboardEnter,
                                               KeyboardLeave,     KeyboardKey,
                                               KeyboardModifiers, KeyboardRepeatInfo};

// The held key's repeats that are due, each a key-down with the previous-state bit.
void RepeatHeldKey() {
    if (Wayland.RepeatKey == 0 || !Wayland.KeyboardFocus) return;
    std::int64_t now = NowNs();
    std::int64_t interval = 1000000000 / Wayland.RepeatRate;
    for (int i = 0; Wayland.NextRepeatNs <= now && i < 8; ++i) {
        Wayland.RepeatTime += static_cast<std::uint32_t>(interval / 1000000);
        PostKey(Wayland.RepeatKey - 1, true, true, Wayland.RepeatTime);
        Wayland.NextRepeatNs += interval;
    }
    // A loop held up for long does not make up every repeat it missed.
    if (Wayland.NextRepeatNs <= now) Wayland.NextRepeatNs = now + interval;
}

void SeatCapabilities(void*, wl_seat* seat, std::uint32_t capabilities) {
    bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (pointer && Wayland.Pointer == nullptr) {
        Wayland.Pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(Wayland.Pointer, &PointerListener, nullptr);
    } else if (!pointer && Wayland.Pointer != nullptr) {
        wl_pointer_destroy(Wayland.Pointer);
        Wayland.Pointer = nullptr;
        Wayland.PointerInside = false;
    }
    if (keyboard && Wayland.Keyboard == nullptr) {
        Wayland.Keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(Wayland.Keyboard, &KeyboardListener, nullptr);
    } else if (!keyboard && Wayland.Keyboard != nullptr) {
        wl_keyboard_destroy(Wayland.Keyboard);
        Wayland.Keyboard = nullptr;
        if (Wayland.KeyboardFocus) WaylandPost(WmKillFocus, 0, 0, MessageTime);
        Wayland.KeyboardFocus = false;
        Wayland.RepeatKey = 0;
    }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener SeatListener = {SeatCapabilities, SeatName};

void FrameShown(void*, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    if (Wayland.FrameDone == callback) Wayland.FrameDone = nullptr;
}
const wl_callback_listener FrameListener = {FrameShown};
} // namespace

void ListenToSeat(wl_seat* seat) {
    wl_seat_add_listener(seat, &SeatListener, nullptr);
}

void RequestFrameDone() {
    if (Wayland.FrameDone != nullptr) wl_callback_destroy(Wayland.FrameDone);
    Wayland.FrameDone = wl_surface_frame(Wayland.Surface);
    wl_callback_add_listener(Wayland.FrameDone, &FrameListener, nullptr);
}

void ShowArrow() {
    if (Wayland.Pointer == nullptr || Wayland.Shm == nullptr || Wayland.Compositor == nullptr)
        return;
    int scale = (Wayland.Scale120 + WholeScale - 1) / WholeScale;
    if (Wayland.Cursors == nullptr || Wayland.CursorScale != scale) {
        if (Wayland.Cursors != nullptr) wl_cursor_theme_destroy(Wayland.Cursors);
        const char* size = std::getenv("XCURSOR_SIZE");
        int pixels = size != nullptr && std::atoi(size) > 0 ? std::atoi(size) : 24;
        Wayland.Cursors =
            wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), pixels * scale, Wayland.Shm);
        Wayland.CursorScale = scale;
    }
    wl_cursor* arrow = Wayland.Cursors != nullptr
                           ? wl_cursor_theme_get_cursor(Wayland.Cursors, "left_ptr")
                           : nullptr;
    if (arrow == nullptr || arrow->image_count < 1) {
        // No theme installed: the compositor's own image stays.
        return;
    }
    wl_cursor_image* image = arrow->images[0];
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (buffer == nullptr) return;
    if (Wayland.CursorSurface == nullptr)
        Wayland.CursorSurface = wl_compositor_create_surface(Wayland.Compositor);
    wl_surface_set_buffer_scale(Wayland.CursorSurface, scale);
    wl_surface_attach(Wayland.CursorSurface, buffer, 0, 0);
    wl_surface_damage(Wayland.CursorSurface, 0, 0, static_cast<std::int32_t>(image->width),
                      static_cast<std::int32_t>(image->height));
    wl_surface_commit(Wayland.CursorSurface);
    wl_pointer_set_cursor(Wayland.Pointer, Wayland.PointerSerial, Wayland.CursorSurface,
                          static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
}

void PumpEvents(int timeoutMs) {
    wl_display* display = Wayland.Connection;
    if (display == nullptr || Wayland.DisplayLost) return;
    bool broken = false;
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0) {
            broken = true;
            break;
        }
    if (!broken) {
        // What is sent but not yet written goes first; a full socket is no fault.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) broken = true;
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        if (!broken && poll(&fd, 1, timeoutMs) > 0) {
            if (wl_display_read_events(display) < 0) broken = true;
        } else {
            wl_display_cancel_read(display);
        }
        if (!broken && wl_display_dispatch_pending(display) < 0) broken = true;
    }
    if (broken || wl_display_get_error(display) != 0) Wayland.DisplayLost = true;
}

void WaylandPost(std::uint32_t message, WParam wParam, LParam lParam, std::uint32_t time) {
    QueuePush(SysMessage{WaylandWindowId(), message, wParam, lParam, time, Wayland.PointerX,
                         Wayland.PointerY});
}

bool WaylandPeekMessage(SysMessage& msg) {
    // What is queued already comes first; the compositor is read only when the queue is empty,
    // and only what has arrived, so this never waits.
    if (QueueCount() == 0) {
        PumpEvents(0);
        RepeatHeldKey();
    }
    // A close signal and a lost compositor each ask the window to close, as the close button
    // does; the second only once.
    if (TakeCloseSignal()) WaylandPostMessage(WmClose, 0, 0);
    if (ReportLostCompositor() && !Wayland.GoneClosePosted)
        Wayland.GoneClosePosted = WaylandPostMessage(WmClose, 0, 0);
    if (!QueuePop(msg)) return false;
    TrackKey(Wayland.Keys, msg);
    return true;
}

void WaylandTranslateMessage(const SysMessage& msg) {
    bool system = msg.message == WmSysKeyDown;
    if (msg.message != WmKeyDown && !system) return;
    // The key comes back from the scan code in lParam and types with the keyboard as the
    // messages taken so far left it; the character is the next message, as on Windows.
    std::uint32_t key = static_cast<std::uint32_t>(msg.lParam >> 16) & 0xFF;
    if (key == 0) return;
    unsigned char typed =
        TypedCharacter(key, Wayland.Keys.KeyIsDown[16], Wayland.Keys.KeyIsDown[17], Wayland.Keys.KeyIsDown[18],
                       Wayland.Keys.CapsLockOn, Wayland.Keys.NumLockOn);
    if (typed == 0) return;
    QueuePushFront(SysMessage{msg.window, system ? WmSysChar : WmChar, typed, msg.lParam, msg.time,
                              msg.ptX, msg.ptY});
}

void WaylandDispatchMessage(const SysMessage& msg) {
    if (msg.window == WaylandWindowId()) WaylandSend(msg.message, msg.wParam, msg.lParam);
}

void WaylandPostQuitMessage(int exitCode) {
    QueuePush(SysMessage{nullptr, WmQuit, static_cast<WParam>(exitCode), 0, MessageTime, 0, 0});
}

bool WaylandPostMessage(std::uint32_t message, WParam wParam, LParam lParam) {
    if (Wayland.Surface == nullptr) return false;
    WaylandPost(message, wParam, lParam, MessageTime);
    return true;
}

LResult WaylandDefWindowProc(SysWindow, std::uint32_t message, WParam wParam, LParam) {
    // Alt+F4 is the system menu's Close, and Close asks the window to close, as on Windows.
    constexpr WParam ScClose = 0xF060;
    if (message == WmSysKeyDown && wParam == 115) WaylandSend(WmSysCommand, ScClose, 0);
    if (message == WmSysCommand && (wParam & 0xFFF0) == ScClose) WaylandSend(WmClose, 0, 0);
    return 0;
}
