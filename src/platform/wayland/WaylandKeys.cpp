/*
 * Wraps the compositor's xkbcommon keymap for the Wayland backend. TakeKeymap builds the keymap
 * and two states, and TakeModifiers keeps State in step with the compositor's modifiers.
 * KeyToVirtualKey and the Held calls read State, the keyboard as the compositor sees it now.
 * TypedCharacter instead loads Typing from the flags its caller passes, so the character follows
 * the queue's view of the keyboard. With no keymap yet, the calls return 0, false or NoSymbol.
 */
#include "platform/wayland/WaylandKeys.h"

#include "platform/linux/LinuxKeys.h"

#include <sys/mman.h>
#include <wayland-client-protocol.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

namespace {
xkb_context* Context = nullptr;
xkb_keymap* Keymap = nullptr;
xkb_state* State = nullptr;  // as the compositor says
xkb_state* Typing = nullptr; // as the messages taken so far left the keyboard

// xkbcommon numbers keys as X does: the evdev code plus 8.
constexpr std::uint32_t XkbOffset = 8;

bool IsKeypadKeysym(xkb_keysym_t keysym) {
    return keysym >= XKB_KEY_KP_Space && keysym <= XKB_KEY_KP_Equal;
}

// The keysym of the key's first level in the first layout, as XLookupKeysym(.., 0) gives it.
xkb_keysym_t LevelKeysym(std::uint32_t key, xkb_level_index_t level) {
    const xkb_keysym_t* syms = nullptr;
    // Returns the level's first keysym; no keymap, or no symbol at that level, gives NoSymbol,
    // which KeysymToVirtualKey turns into 0.
    if (Keymap == nullptr ||
        xkb_keymap_key_get_syms_by_level(Keymap, key + XkbOffset, 0, level, &syms) < 1)
        return XKB_KEY_NoSymbol;
    return syms[0];
}

bool Active(const char* name) {
    return State != nullptr &&
           xkb_state_mod_name_is_active(State, name, XKB_STATE_MODS_EFFECTIVE) > 0;
}

xkb_mod_mask_t Mask(const char* name) {
    xkb_mod_index_t index = xkb_keymap_mod_get_index(Keymap, name);
    // A modifier the keymap lacks adds no bit rather than shifting by an invalid index.
    return index == XKB_MOD_INVALID ? 0 : 1u << index;
}
} // namespace

bool TakeKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    // The old keymap and states are released first, so a failed new one leaves none in place.
    ForgetKeymap();
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
        // The client owns the received fd, so every path closes it.
        close(fd);
        return false;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED) return false;
    if (Context == nullptr) Context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (Context != nullptr)
        Keymap = xkb_keymap_new_from_buffer(Context, static_cast<const char*>(text), size - 1,
                                            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (Keymap == nullptr) return false;
    State = xkb_state_new(Keymap);
    Typing = xkb_state_new(Keymap);
    return State != nullptr && Typing != nullptr;
}

void ForgetKeymap() {
    if (Typing != nullptr) xkb_state_unref(Typing);
    if (State != nullptr) xkb_state_unref(State);
    if (Keymap != nullptr) xkb_keymap_unref(Keymap);
    Typing = State = nullptr;
    Keymap = nullptr;
}

void TakeModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                   std::uint32_t group) {
    // Depressed, latched and locked modifiers are taken as sent; the group becomes the locked
    // layout, with the depressed and latched layouts 0.
    if (State != nullptr) xkb_state_update_mask(State, depressed, latched, locked, 0, 0, group);
}

std::uint32_t KeyToVirtualKey(std::uint32_t key) {
    xkb_keysym_t keysym = LevelKeysym(key, 0);
    // With Num Lock on, a keypad key whose second level is a digit or the decimal gives that
    // instead: KP_Home with KP_7 at level 1 gives 103 rather than 36.
    if (Active(XKB_MOD_NAME_NUM) && IsKeypadKeysym(keysym)) {
        // With Num Lock on the keypad gives its digits, as on Windows.
        xkb_keysym_t locked = LevelKeysym(key, 1);
        if ((locked >= XKB_KEY_KP_0 && locked <= XKB_KEY_KP_9) || locked == XKB_KEY_KP_Decimal)
            keysym = locked;
    }
    // xkbcommon's keysyms are X's, so LinuxKeys names them.
    return KeysymToVirtualKey(keysym);
}

bool KeyRepeats(std::uint32_t key) {
    return Keymap != nullptr && xkb_keymap_key_repeats(Keymap, key + XkbOffset) != 0;
}

bool AltHeld() {
    return Active(XKB_MOD_NAME_ALT);
}
bool ControlHeld() {
    return Active(XKB_MOD_NAME_CTRL);
}
bool ShiftHeld() {
    return Active(XKB_MOD_NAME_SHIFT);
}

unsigned char TypedCharacter(std::uint32_t key, bool shift, bool control, bool alt, bool capsLock,
                             bool numLock) {
    if (Typing == nullptr) return 0;
    xkb_mod_mask_t depressed = (shift ? Mask(XKB_MOD_NAME_SHIFT) : 0) |
                               (control ? Mask(XKB_MOD_NAME_CTRL) : 0) |
                               (alt ? Mask(XKB_MOD_NAME_ALT) : 0);
    xkb_mod_mask_t locked =
        (capsLock ? Mask(XKB_MOD_NAME_CAPS) : 0) | (numLock ? Mask(XKB_MOD_NAME_NUM) : 0);
    xkb_layout_index_t layout =
        State != nullptr ? xkb_state_serialize_layout(State, XKB_STATE_LAYOUT_EFFECTIVE) : 0;
    // Typing is reset from the arguments on each call, so earlier calls leave nothing behind; only
    // the layout comes from State.
    xkb_state_update_mask(Typing, depressed, 0, locked, 0, 0, layout);
    std::uint32_t typed = xkb_state_key_get_utf32(Typing, key + XkbOffset);
    // Only results from 1 to 255 fit the unsigned char; anything above, or no character, gives 0,
    // and the caller then posts no character message.
    return typed > 0 && typed < 256 ? static_cast<unsigned char>(typed) : 0;
}
