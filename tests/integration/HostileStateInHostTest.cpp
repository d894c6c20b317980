#include "HostFixture.h"
#include "HostileStateTexts.h"

#include <ctime>
#include <iomanip>
#include <iostream>
#include <limits>

using namespace host_testing;
using namespace hostile_states;

namespace
{
    /** The host's project for the plug-in, with the given block as the component's
        whole state (no trailer of the framework's, as the wrapper then passes it on
        whole). */
    juce::MemoryBlock projectHolding (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& componentBlock)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        auto project = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

        if (project == nullptr || project->getChildByName ("IComponent") == nullptr)
            return {};

        auto* component = project->getChildByName ("IComponent");
        component->deleteAllTextElements();
        component->addTextElement (componentBlock.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*project, result);
        return result;
    }

    /** The thread CPU time of one restore on the host's message thread: the host's
        own reading of its project, the framework's wrapper and the plug-in's restore. */
    double restoreMilliseconds (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& project)
    {
        const auto start = testing_helpers::threadCpuMilliseconds();
        plugin.setStateInformation (project.getData(), (int) project.getSize());
        const auto elapsed = testing_helpers::threadCpuMilliseconds() - start;
        pumpMessages();
        return elapsed;
    }
}

// The hostile texts of the state tests (those that need the safety check's own verdict
// to be built left out), restored through JUCE's VST3 host into the built bundle.
TEST (StateInHost, NoHostileStateTakesTwiceAsLongToRestoreAsTheLargestValidOne)
{
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers change the cost of memory access unevenly; the ratio holds for the optimised build";
   #endif


    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    const auto valid = projectHolding (*plugin, blockOf (largestValidStateText()));
    ASSERT_GT (valid.getSize(), 0u);

    for (const auto& hostile : hostileTexts())
    {
        const auto project = projectHolding (*plugin, blockOf (hostile.text));
        ASSERT_GT (project.getSize(), 0u) << hostile.name;
        auto fastestValid = std::numeric_limits<double>::max(), fastestHostile = fastestValid;

        // Alternating, so that a change in the machine's load meets both alike.
        for (int round = 0; round < restoreTimingRounds; ++round)
        {
            fastestValid = std::min (fastestValid, restoreMilliseconds (*plugin, valid));
            fastestHostile = std::min (fastestHostile, restoreMilliseconds (*plugin, project));
        }

        const auto ratio = fastestHostile / fastestValid;
        std::cout << std::fixed << std::setprecision (1) << std::setw (64) << std::left << hostile.name << std::right
                  << std::setw (8) << fastestHostile << " ms, largest valid " << std::setw (6) << fastestValid
                  << " ms, ratio " << std::setprecision (2) << ratio << std::endl;
        EXPECT_LT (ratio, maxRestoreTimeRatio) << hostile.name;
    }

    // The plug-in still restores a valid state afterwards.
    auto* dryWet = findParameterNamed (*plugin, "Dry/Wet");
    ASSERT_NE (dryWet, nullptr);
    dryWet->setValueNotifyingHost (0.3f);
    pumpMessages();
    plugin->setStateInformation (valid.getData(), (int) valid.getSize());
    pumpMessages();
    EXPECT_NEAR (dryWet->getValue(), 1.0f, 1.0e-6f);
}
