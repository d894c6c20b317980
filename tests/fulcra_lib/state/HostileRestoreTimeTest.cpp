#include "StateTestSupport.h"
#include "HostileStateTexts.h"

#include <PluginProcessor.h>

#include <iomanip>
#include <iostream>
#include <limits>

using namespace hostile_states;

namespace
{
    juce::String asString (const std::string& text)
    {
        return juce::String::fromUTF8 (text.data(), (int) text.size());
    }

    bool checkAccepts (const std::string& text)
    {
        return XmlSafetyCheck::isSafeToParse (asString (text));
    }

    /** The thread CPU time of one restore into a new product instance, as when a project
        opens. The toolkit's name pool first lets go of the names no element holds any
        more, so that the restore pays for adding its names, as the first one does. */
    double restoreMilliseconds (const juce::MemoryBlock& block)
    {
        PloverAudioProcessor processor;
        juce::StringPool::getGlobalPool().garbageCollect();
        const auto start = state_testing::threadCpuMilliseconds();
        state_testing::restoreState (processor, block);
        return state_testing::threadCpuMilliseconds() - start;
    }
}

TEST (HostileRestoreTime, TheLargestValidStateIsTheWritersOwn)
{
    static_assert (sequencerSteps == fulcra::PluginState::maxSequencerSteps);

    PloverAudioProcessor processor;

    for (int i = 0; i < sequencerSteps; ++i)
        processor.state.sequencerSteps.addStep (std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                                                std::numeric_limits<float>::max(), true);

    EXPECT_EQ (state_testing::saveState (processor), blockOf (largestValidStateText()));
}

// Each hostile block, the worst for one bound, restored through the product's
// setStateInformation, takes less than twice as long as the largest valid state.
TEST (HostileRestoreTime, NoHostileBlockTakesTwiceAsLongAsTheLargestValidState)
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers change the cost of memory access unevenly; the ratio holds for the optimised build";
   #endif

    const auto valid = blockOf (largestValidStateText());

    for (const auto& hostile : hostileTexts (checkAccepts))
    {
        ASSERT_LE (hostile.text.size(), textBound) << hostile.name;
        EXPECT_EQ (XmlSafetyCheck::isSafeToParseAsWholeElement (asString (hostile.text)), hostile.accepted) << hostile.name;

        const auto block = blockOf (hostile.text);
        auto fastestValid = std::numeric_limits<double>::max(), fastestHostile = fastestValid;

        // Alternating, so that a change in the machine's load meets both alike.
        for (int round = 0; round < restoreTimingRounds; ++round)
        {
            fastestValid = std::min (fastestValid, restoreMilliseconds (valid));
            fastestHostile = std::min (fastestHostile, restoreMilliseconds (block));
        }

        const auto ratio = fastestHostile / fastestValid;
        std::cout << std::fixed << std::setprecision (1) << std::setw (64) << std::left << hostile.name << std::right
                  << std::setw (8) << fastestHostile << " ms, largest valid " << std::setw (6) << fastestValid
                  << " ms, ratio " << std::setprecision (2) << ratio << std::endl;
        EXPECT_LT (ratio, maxRestoreTimeRatio) << hostile.name;
    }
}
