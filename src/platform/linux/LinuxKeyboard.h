// LinuxKeyboard.h - the keyboard as the Linux window systems' message loops have taken it.
#pragma once

#include "platform/Sys.h"

// The keyboard as of the last key message taken from the queue, as Windows keeps it for
// TranslateMessage: which keys are down, and the two locks. Each window system keeps one.
struct TrackedKeyboard {
    bool KeyIsDown[256] = {};
    bool CapsLockOn = false;
    bool NumLockOn = false;
};

// Called by X11PeekMessage and WaylandPeekMessage as a key message leaves the queue: a lock
// key's press toggles its lock.
void TrackKey(TrackedKeyboard& keys, const SysMessage& msg);
