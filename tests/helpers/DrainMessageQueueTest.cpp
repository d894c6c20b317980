#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <functional>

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
