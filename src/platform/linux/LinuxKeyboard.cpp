/*
 * Mirrors each key message in TrackedKeyboard: the key's down flag, plus Caps Lock (20) or Num
 * Lock (144) toggling on a fresh press only, never on auto-repeats.
 */
#include "platform/linux/LinuxKeyboard.h"

void TrackKey(TrackedKeyboard& keys, const SysMessage& msg) {
    bool down = msg.message == WmKeyDown || msg.message == WmSysKeyDown;
    if (!down && msg.message != WmKeyUp && msg.message != WmSysKeyUp) return;
    if (msg.wParam > 255) return;
    if (down && !keys.KeyIsDown[msg.wParam]) {
        if (msg.wParam == 20) keys.CapsLockOn = !keys.CapsLockOn;
        if (msg.wParam == 144) keys.NumLockOn = !keys.NumLockOn;
    }
    keys.KeyIsDown[msg.wParam] = down;
}
