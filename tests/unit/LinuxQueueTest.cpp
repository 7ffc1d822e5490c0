// The Linux backends' message ring: order kept, nothing dropped however many wait.
#include "platform/linux/LinuxQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Only the addresses of these two ints are used, as two distinct window values for the messages.
int WindowA, WindowB;

// Builds a key-down whose wParam carries n, so the order of the drained wParams shows the order in
// which messages were popped.
SysMessage Numbered(WParam n, SysWindow window = &WindowA) {
    return SysMessage{window, WmKeyDown, n, 0, 0, 0, 0};
}

// Pops until QueuePop returns false, so it also leaves the queue empty for the next check.
std::vector<WParam> DrainAll() {
    std::vector<WParam> order;
    SysMessage msg{};
    while (QueuePop(msg))
        order.push_back(msg.wParam);
    return order;
}

// The range is half-open: Range(150, 5000) holds 150 to 4999.
std::vector<WParam> Range(WParam from, WParam to) {
    std::vector<WParam> values;
    for (WParam n = from; n < to; ++n)
        values.push_back(n);
    return values;
}

// 200 pushes and 150 pops leave 50 queued; 4800 more pushes bring it to 4850, which is 5000 - 150.
TEST(LinuxQueue, KeepsOrderAcrossWrapAndGrowth) {
    QueueClear();
    // Move the head off 0 first, so the growth has to unroll a wrapped ring.
    for (WParam n = 0; n < 200; ++n)
        QueuePush(Numbered(n));
    SysMessage msg{};
    for (WParam n = 0; n < 150; ++n)
        ASSERT_TRUE(QueuePop(msg));
    for (WParam n = 200; n < 5000; ++n)
        QueuePush(Numbered(n));
    EXPECT_EQ(QueueCount(), 4850u);
    EXPECT_EQ(DrainAll(), Range(150, 5000));
    EXPECT_FALSE(QueuePop(msg));
}

TEST(LinuxQueue, FrontPushComesNextEvenWhenFull) {
    QueueClear();
    for (WParam n = 0; n < 256; ++n)
        QueuePush(Numbered(n));
    QueuePushFront(Numbered(999));
    std::vector<WParam> expected{999};
    for (WParam n = 0; n < 256; ++n)
        expected.push_back(n);
    EXPECT_EQ(DrainAll(), expected);
}

// Every third n (0, 3, ..., 297) goes to WindowB, so removing it drops 100 messages and keeps 200.
TEST(LinuxQueue, RemovingAWindowKeepsTheOthersInOrder) {
    QueueClear();
    for (WParam n = 0; n < 300; ++n)
        QueuePush(Numbered(n, n % 3 == 0 ? &WindowB : &WindowA));
    QueueRemoveWindow(&WindowB);
    std::vector<WParam> expected;
    for (WParam n = 0; n < 300; ++n)
        if (n % 3 != 0) expected.push_back(n);
    EXPECT_EQ(DrainAll(), expected);
}
} // namespace
