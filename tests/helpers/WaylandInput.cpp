// A pointer and a keyboard for the tests on a headless compositor, whose seat has neither: the
// virtual pointer and virtual keyboard protocols that wlroots compositors offer. Reads one
// command a line from standard input and answers "ok" once the compositor has it (another line
// at once):
//   move X Y W H     the pointer to (X, Y) of a layout W x H in the compositor's units
//   button down|up   the left button
//   key down|up N    the key of evdev code N (a US keyboard's keymap)
// Neither protocol's XML comes with Debian 12, so their messages are described here as the
// protocols define them; no events come back from either.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <linux/input-event-codes.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

namespace {
const wl_interface* SeatAndPointer[] = {&wl_seat_interface, nullptr};
extern const wl_interface VirtualPointer;
extern const wl_interface VirtualKeyboard;

const wl_message PointerManagerRequests[] = {{"create_virtual_pointer", "?on", SeatAndPointer},
                                             {"destroy", "", nullptr}};
const wl_message PointerRequests[] = {
    {"motion", "uff", nullptr},   {"motion_absolute", "uuuuu", nullptr},
    {"button", "uuu", nullptr},   {"axis", "uuf", nullptr},
    {"frame", "", nullptr},       {"axis_source", "u", nullptr},
    {"axis_stop", "uu", nullptr}, {"axis_discrete", "uufi", nullptr},
    {"destroy", "", nullptr}};
const wl_message KeyboardManagerRequests[] = {{"create_virtual_keyboard", "on", SeatAndPointer}};
const wl_message KeyboardRequests[] = {{"keymap", "uhu", nullptr},
                                       {"key", "uuu", nullptr},
                                       {"modifiers", "uuuu", nullptr},
                                       {"destroy", "", nullptr}};

const wl_interface PointerManager = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, PointerManagerRequests, 0, nullptr};
const wl_interface VirtualPointer = {"zwlr_virtual_pointer_v1", 1, 9, PointerRequests, 0, nullptr};
const wl_interface KeyboardManager = {"zwp_virtual_keyboard_manager_v1", 1, 1,
                                      KeyboardManagerRequests,           0, nullptr};
const wl_interface VirtualKeyboard = {"zwp_virtual_keyboard_v1", 1, 4,
                                      KeyboardRequests,          0, nullptr};

wl_seat* Seat = nullptr;
wl_proxy* Pointers = nullptr;
wl_proxy* Keyboards = nullptr;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    if (std::strcmp(interface, "wl_seat") == 0 && Seat == nullptr)
        Seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    if (std::strcmp(interface, PointerManager.name) == 0)
        Pointers = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &PointerManager, 1));
    if (std::strcmp(interface, KeyboardManager.name) == 0)
        Keyboards = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &KeyboardManager, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener Listener = {Global, GlobalRemove};

std::uint32_t Now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// The keyboard's state: the compositor takes a virtual keyboard's modifiers from its client.
xkb_state* State = nullptr;

// The US keymap as text in a file, as the protocol hands it over.
bool SendKeymap(wl_proxy* keyboard) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    if (text == nullptr) return false;
    std::size_t size = std::strlen(text) + 1;
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    bool written = fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size);
    if (written)
        wl_proxy_marshal(keyboard, 0, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                         static_cast<std::uint32_t>(size));
    if (fd >= 0) close(fd);
    std::free(text);
    State = xkb_state_new(keymap);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return written;
}
} // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wayland-input: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &Listener, nullptr);
    wl_display_roundtrip(display);
    if (Seat == nullptr || Pointers == nullptr || Keyboards == nullptr) {
        std::fprintf(stderr,
                     "wayland-input: the compositor offers no virtual pointer or keyboard\n");
        return 1;
    }
    auto* pointer = reinterpret_cast<wl_proxy*>(
        wl_proxy_marshal_constructor(Pointers, 0, &VirtualPointer, Seat, nullptr));
    auto* keyboard = reinterpret_cast<wl_proxy*>(
        wl_proxy_marshal_constructor(Keyboards, 0, &VirtualKeyboard, Seat, nullptr));
    if (!SendKeymap(keyboard)) {
        std::fprintf(stderr, "wayland-input: no keymap\n");
        return 1;
    }
    wl_display_roundtrip(display);
    std::printf("ok\n");
    std::fflush(stdout);
    char line[256];
    while (std::fgets(line, sizeof line, stdin) != nullptr) {
        unsigned x, y, width, height, code;
        char state[8] = {};
        if (std::sscanf(line, "move %u %u %u %u", &x, &y, &width, &height) == 4) {
            wl_proxy_marshal(pointer, 1, Now(), x, y, width, height);
            wl_proxy_marshal(pointer, 4);
        } else if (std::sscanf(line, "button %7s", state) == 1) {
            wl_proxy_marshal(pointer, 2, Now(), BTN_LEFT,
                             std::strcmp(state, "down") == 0 ? 1u : 0u);
            wl_proxy_marshal(pointer, 4);
        } else if (std::sscanf(line, "key %7s %u", state, &code) == 2) {
            bool down = std::strcmp(state, "down") == 0;
            wl_proxy_marshal(keyboard, 1, Now(), code, down ? 1u : 0u);
            xkb_state_update_key(State, code + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
            wl_proxy_marshal(keyboard, 2, xkb_state_serialize_mods(State, XKB_STATE_MODS_DEPRESSED),
                             xkb_state_serialize_mods(State, XKB_STATE_MODS_LATCHED),
                             xkb_state_serialize_mods(State, XKB_STATE_MODS_LOCKED),
                             xkb_state_serialize_layout(State, XKB_STATE_LAYOUT_EFFECTIVE));
        }
        if (wl_display_roundtrip(display) < 0) return 1;
        std::printf("ok\n");
        std::fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
