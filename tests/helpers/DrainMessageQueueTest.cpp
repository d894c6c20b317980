#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <functional>

#if JUCE_LINUX
 #include <unistd.h>
#endif

using testing_helpers::drainMessageQueue;

namespace
{
    constexpr int chainLength = 5;
    constexpr int timerIntervalMs = 150;
    constexpr int horizonMs = 200;
    constexpr int tickerIntervalMs = 5;
}

TEST (DrainMessageQueue, DeliversWhatThePostedMessagesPostInTurn)
{
    int delivered = 0;
    std::function<void()> postNext = [&]
    {
        juce::MessageManager::callAsync ([&]
        {
            if (++delivered < chainLength)
                postNext();
        });
    };

    postNext();
    ASSERT_TRUE (drainMessageQueue());
    EXPECT_EQ (delivered, chainLength);
}

TEST (DrainMessageQueue, FindsTheLoopIdleBetweenTheMessagesOfARunningTimer)
{
    // Editors run timers for as long as they are open; a drain still ends.
    struct Ticker : juce::Timer
    {
        void timerCallback() override { ++ticks; }
        int ticks = 0;
    };

    Ticker ticker;
    ticker.startTimer (tickerIntervalMs);
    ASSERT_TRUE (testing_helpers::runMessageLoopUntil ([&] { return ticker.ticks > 0; }));
    EXPECT_TRUE (drainMessageQueue());
}

#if JUCE_LINUX
TEST (DrainMessageQueue, ReportsFailureWhileTheLoopStillHasSomethingWaiting)
{
    // A source of the loop that always has input waiting, as a flood of window
    // events would: the queue never settles, and the drain must say so.
    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    ASSERT_EQ (write (pipeEnds[1], "x", 1), 1);
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [] (int) {});

    constexpr int shortTimeoutMs = 2000;
    EXPECT_FALSE (drainMessageQueue (0, shortTimeoutMs)) << "a loop with input always waiting was reported as drained";

    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    close (pipeEnds[0]);
    close (pipeEnds[1]);
    EXPECT_TRUE (drainMessageQueue());
}
#endif

TEST (DrainMessageQueue, CallsTheTimersDueWithinTheGivenTimeAndDeliversWhatTheyPost)
{
    struct OneShot : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            juce::MessageManager::callAsync ([this] { followUpArrived = true; });
        }

        bool followUpArrived = false;
    };

    OneShot timer;
    timer.startTimer (timerIntervalMs);
    ASSERT_TRUE (drainMessageQueue (horizonMs));
    EXPECT_FALSE (timer.isTimerRunning()) << "the timer due within the horizon was not called";
    EXPECT_TRUE (timer.followUpArrived);
}
