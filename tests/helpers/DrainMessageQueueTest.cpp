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

#if JUCE_LINUX
TEST (DrainMessageQueue, ReportsFailureWhileTheLoopStillHasSomethingWaiting)
{
    // A source of the loop that always has input waiting, as a flood of window
    // events would: the queue never settles, and the drain must say so.
    int pipeEnds[2];
    ASSERT_EQ (pipe (pipeEnds), 0);
    ASSERT_EQ (write (pipeEnds[1], "x", 1), 1);
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [] (int) {});

    EXPECT_FALSE (drainMessageQueue()) << "a loop with input always waiting was reported as drained";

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
