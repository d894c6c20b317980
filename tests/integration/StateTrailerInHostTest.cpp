#include "HostFixture.h"
#include "TestHelpers.h"

#include <cstring>
#include <functional>
#include <map>

using namespace host_testing;

namespace
{
    // The framework's VST3 wrapper appends its own data behind the plug-in's
    // block: a zero of 8 bytes, its private data, the private data's size in
    // 8 bytes (little-endian) and this identifier, at the very end.
    constexpr const char* trailerIdentifier = "JUCEPrivateData";
    constexpr size_t sizeFieldBytes = 8;

    using Settings = std::map<juce::String, float>;

    // The saved ones differ from the defaults, and the two from each other, in every parameter.
    const Settings savedSettings { { "Tardigo", 0.0f }, { "Dry/Wet", 0.7f }, { "Loop Time", 0.25f } };
    const Settings otherSettings { { "Tardigo", 1.0f }, { "Dry/Wet", 0.2f }, { "Loop Time", 1.0f } };

    void applySettings (juce::AudioPluginInstance& plugin, const Settings& settings)
    {
        for (const auto& [name, value] : settings)
        {
            auto* parameter = findParameterNamed (plugin, name);
            ASSERT_NE (parameter, nullptr) << name;
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (value);
            parameter->endChangeGesture();
        }

        pumpMessages();
    }

    Settings currentSettings (juce::AudioPluginInstance& plugin)
    {
        Settings settings;

        for (const auto& entry : savedSettings)
            if (auto* parameter = findParameterNamed (plugin, entry.first))
                settings[entry.first] = parameter->getValue();

        return settings;
    }

    ::testing::AssertionResult haveSettings (juce::AudioPluginInstance& plugin, const Settings& expected)
    {
        for (const auto& [name, value] : currentSettings (plugin))
            if (std::abs (value - expected.at (name)) > 1.0e-6f)
                return ::testing::AssertionFailure() << name << " is " << value << " instead of " << expected.at (name);

        return ::testing::AssertionSuccess();
    }

    /** The host's project entry for the plug-in: its XML with the component's
        block (plug-in state and trailer) as base64 text of "IComponent". */
    struct HostState
    {
        explicit HostState (juce::AudioPluginInstance& plugin)
        {
            juce::MemoryBlock block;
            plugin.getStateInformation (block);
            xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        }

        juce::MemoryBlock getComponentBlock() const
        {
            juce::MemoryBlock block;

            if (auto* component = xml->getChildByName ("IComponent"))
                block.fromBase64Encoding (component->getAllSubText());

            return block;
        }

        void setComponentBlock (const juce::MemoryBlock& block)
        {
            auto* component = xml->getChildByName ("IComponent");
            component->deleteAllTextElements();
            component->addTextElement (block.toBase64Encoding());
        }

        void restoreInto (juce::AudioPluginInstance& plugin) const
        {
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
            plugin.setStateInformation (block.getData(), (int) block.getSize());
            pumpMessages();
        }

        std::unique_ptr<juce::XmlElement> xml;
    };

    size_t sizeFieldOffset (const juce::MemoryBlock& componentBlock)
    {
        return componentBlock.getSize() - std::strlen (trailerIdentifier) - sizeFieldBytes;
    }

    juce::uint64 readSizeField (const juce::MemoryBlock& componentBlock)
    {
        return juce::ByteOrder::littleEndianInt64 (componentBlock.begin() + sizeFieldOffset (componentBlock));
    }

    void writeSizeField (juce::MemoryBlock& componentBlock, juce::uint64 value)
    {
        juce::uint8 bytes[sizeFieldBytes];

        for (size_t i = 0; i < sizeFieldBytes; ++i)
            bytes[i] = (juce::uint8) (value >> (8 * i));

        componentBlock.copyFrom (bytes, sizeFieldOffset (componentBlock), sizeFieldBytes);
    }

    struct DamagedSize
    {
        const char* name;
        /** The value written into the size field, given the block's length and the true size. */
        std::function<juce::uint64 (juce::uint64 blockLength, juce::uint64 trueSize)> value;
        /** Whether the plug-in's state still arrives whole; otherwise it stays as it was. */
        bool stateApplied;
    };

    // The largest size for which the private data and the zero in front of it
    // still fit in front of the size field.
    juce::uint64 largestFittingSize (juce::uint64 blockLength)
    {
        return blockLength - std::strlen (trailerIdentifier) - 2 * sizeFieldBytes;
    }

    const DamagedSize damagedSizes[] {
        { "TwoToThe31", [] (auto, auto) { return juce::uint64 (1) << 31; }, true },
        { "BlockLengthPlusOne", [] (auto length, auto) { return length + 1; }, true },
        { "TwoToThe63", [] (auto, auto) { return juce::uint64 (1) << 63; }, true },
        { "AllOnes", [] (auto, auto) { return ~juce::uint64 (0); }, true },
        { "OneBeyondTheLargestThatFits", [] (auto length, auto) { return largestFittingSize (length) + 1; }, true },
        // Values that fit but are wrong: the wrapper reads the wrong bytes as its
        // data and cuts the plug-in's block at the wrong place.
        { "Zero", [] (auto, auto) { return juce::uint64 (0); }, true },
        { "OneTooSmall", [] (auto, auto trueSize) { return trueSize - 1; }, true },
        { "LargestThatFits", [] (auto length, auto) { return largestFittingSize (length); }, false },
    };

    void PrintTo (const DamagedSize& size, std::ostream* out) { *out << size.name; }

    class DamagedTrailerTest : public ::testing::TestWithParam<DamagedSize> {};

    std::string nameOf (const ::testing::TestParamInfo<DamagedSize>& info) { return info.param.name; }
}

// A project whose bytes at the end of the plug-in's state were damaged loads
// without taking the host down, into a fresh instance and into a configured one.
TEST_P (DamagedTrailerTest, RestoresWithoutCrashingAndKeepsProcessing)
{
    auto original = loadPlugin();
    ASSERT_NE (original, nullptr);
    applySettings (*original, savedSettings);

    HostState project (*original);
    ASSERT_NE (project.xml, nullptr);
    auto block = project.getComponentBlock();
    const auto blockLength = (juce::uint64) block.getSize();
    ASSERT_GT (blockLength, std::strlen (trailerIdentifier) + 2 * sizeFieldBytes);
    ASSERT_EQ (std::memcmp (block.begin() + blockLength - std::strlen (trailerIdentifier), trailerIdentifier,
                            std::strlen (trailerIdentifier)), 0)
        << "the wrapper no longer ends the block with its identifier";

    const auto trueSize = readSizeField (block);
    ASSERT_GT (trueSize, 0u);
    ASSERT_LE (trueSize, largestFittingSize (blockLength));

    writeSizeField (block, GetParam().value (blockLength, trueSize));
    project.setComponentBlock (block);

    for (const auto* target : { "fresh", "configured" })
    {
        SCOPED_TRACE (target);
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        if (juce::String (target) == "configured")
            applySettings (*plugin, otherSettings);

        const auto before = currentSettings (*plugin);
        project.restoreInto (*plugin);

        EXPECT_TRUE (haveSettings (*plugin, GetParam().stateApplied ? savedSettings : before));

        TestPlayHead stopped;
        stopped.setPlaying (120.0, 4, 4, 0);
        stopped.setStopped();
        plugin->setPlayHead (&stopped);
        EXPECT_TRUE (passesNoiseThroughDelayedByItsLatency (*plugin, 512, 4, 11)) << "the plug-in no longer processes";
        plugin->setPlayHead (nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P (StateInHost, DamagedTrailerTest, ::testing::ValuesIn (damagedSizes), nameOf);
