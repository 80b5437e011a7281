// A key held over a window that does not answer: the presses wait for the window without each
// holding a thread of Glimvane's, and none of them is lost.

#include "tests/e2e/probe_targets.h"

#include <vector>

namespace {
// Beyond the threads Glimvane has while idle.
constexpr int kMostExtraThreads = 8;

TEST_F(HotkeyTest, AHeldAltXOverAWindowThatDoesNotAnswerHoldsNoThreadPerPressAndLosesNoPress)
{
    StalledWindow stalled(TargetPlace(), false);
    ASSERT_NE(stalled.get(), nullptr);
    VisibilityLog log(stalled.get());
    PointAt(TitleBarPoint(stalled.get()));
    PumpMessages(200);
    const int idle = ThreadCount(glimvane->id());
    ASSERT_GT(idle, 0);

    // An even number of presses leaves the window as it was, an odd one toggles it; either way
    // the presses take effect only once the window answers again.
    struct Round {
        int presses;
        int hides, shows; // counted from the start
        bool visible;
    };
    for (Round round : {Round{60, 1, 1, true}, Round{61, 2, 1, false}}) {
        stalled.Stall();
        ThreadSampler sampler(glimvane->id());
        PressWithAltHeld(std::vector<WORD>(static_cast<size_t>(round.presses), 'X'), 15);
        EXPECT_TRUE(AnswersTextRequests(WidthBox(), L"640"));
        PumpMessages(300);
        sampler.Stop();
        EXPECT_LE(sampler.peak(), idle + kMostExtraThreads) << round.presses << " presses";

        stalled.Release();
        EXPECT_TRUE(WaitUntil([&] { return log.hides == round.hides && log.shows == round.shows; }))
            << log.hides << " hides, " << log.shows << " shows after " << round.presses;
        PumpMessages(300);
        EXPECT_EQ(log.hides, round.hides);
        EXPECT_EQ(log.shows, round.shows);
        EXPECT_EQ(IsWindowVisible(stalled.get()) != FALSE, round.visible);
    }
    EXPECT_EQ(WindowText(TargetBox()), HandleText(stalled.get()));
}

} // namespace
