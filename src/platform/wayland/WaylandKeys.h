// WaylandKeys.h - the compositor's keymap (xkbcommon) to the virtual-key codes the game knows,
// the same as LinuxKeys gives X11 for the same key.
#pragma once

#include <cstdint>

// The keymap the compositor sent (a file of format, descriptor and size); the descriptor is
// closed. False when it cannot be read.
bool TakeKeymap(std::uint32_t format, int fd, std::uint32_t size);
void ForgetKeymap();
// The compositor's modifier state, as its modifiers event tells it.
void TakeModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                   std::uint32_t group);
// The virtual-key code of a key (its evdev code), as X11 names it with the state of now: the
// keypad's digits with Num Lock on; 0 for keys the game has no code for.
std::uint32_t KeyToVirtualKey(std::uint32_t key);
// Whether the keymap lets this key repeat.
bool KeyRepeats(std::uint32_t key);
bool AltHeld();
bool ControlHeld();
bool ShiftHeld();
// The character the key types with these modifiers, Latin-1 as X11's lookup gives it; 0 when
// it types none, or one beyond Latin-1.
unsigned char TypedCharacter(std::uint32_t key, bool shift, bool control, bool alt, bool capsLock,
                             bool numLock);
