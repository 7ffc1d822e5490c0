/*
 * Keeps the message queue as a growable ring: Head marks the oldest message, Count how many follow
 * it, and every index wraps modulo Ring.size(). A push at either end first grows the ring when it
 * is full. Pops take messages from Head, so a front push comes out ahead of everything already
 * waiting.
 */
#include "platform/linux/LinuxQueue.h"

#include <vector>

namespace {
std::vector<SysMessage> Ring;
std::size_t Head = 0; // index of the oldest message
std::size_t Count = 0;

void Grow() {
    // Doubling keeps the cost per message constant; the order is laid out afresh from 0.
    std::vector<SysMessage> bigger(Ring.empty() ? 256 : Ring.size() * 2);
    for (std::size_t i = 0; i < Count; ++i)
        bigger[i] = Ring[(Head + i) % Ring.size()];
    Ring.swap(bigger);
    Head = 0;
}
} // namespace

void QueuePush(const SysMessage& msg) {
    if (Count == Ring.size()) Grow();
    Ring[(Head + Count) % Ring.size()] = msg;
    ++Count;
}

void QueuePushFront(const SysMessage& msg) {
    if (Count == Ring.size()) Grow();
    // Grow runs first when Count equals the size, which covers the empty ring too, so the size is
    // never 0 here; from Head 0 in a 256-slot ring, Head steps back to 255.
    Head = (Head + Ring.size() - 1) % Ring.size();
    Ring[Head] = msg;
    ++Count;
}

bool QueuePop(SysMessage& msg) {
    if (Count == 0) return false;
    msg = Ring[Head];
    Head = (Head + 1) % Ring.size();
    --Count;
    return true;
}

std::size_t QueueCount() {
    return Count;
}

void QueueRemoveWindow(SysWindow window) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < Count; ++i) {
        const SysMessage& msg = Ring[(Head + i) % Ring.size()];
        if (msg.window != window) Ring[(Head + kept++) % Ring.size()] = msg;
    }
    Count = kept;
}

void QueueClear() {
    Head = 0;
    Count = 0;
}
