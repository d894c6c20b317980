#pragma once

#include <gtest/gtest.h>
#include <fulcra_lib/fulcra_lib.h>

#include "TestHelpers.h"
#include "TestProcessor.h"

#include <ctime>
#include <limits>

namespace state_testing
{

/** The smallest product: records the hook calls and the listener calls of its state. */
class TestProcessor : public testing_helpers::TestProcessor
{
public:
    void beforePresetLoaded() override { events.add ("before"); }

    void presetLoaded() override
    {
        events.add ("loaded");
        suspendedAtPresetLoaded = isSuspended();
    }

    float LoadingOldParameterValueFromPreset (juce::String paramID, float value) override
    {
        hookCalls.add (paramID + "=" + juce::String (value));
        return value * hookFactor;
    }

    fulcra::TavoAudioParameter* addParameter (const char* id, float defaultValue = 0.0f, float maximum = 1.0f)
    {
        auto* parameter = new fulcra::TavoAudioParameter (id, id, defaultValue, maximum, 0.0f);
        state.addAudioParameter (parameter);
        return parameter;
    }

    juce::StringArray events;
    juce::StringArray hookCalls;
    float hookFactor = 1.0f;
    bool suspendedAtPresetLoaded = false;
};

using testing_helpers::threadCpuMilliseconds;

/** The least thread CPU time the work took in a few runs: a busy machine only ever makes work slower. */
template <typename Work>
double fastestOf (int runs, Work&& work)
{
    auto fastest = std::numeric_limits<double>::max();

    for (int i = 0; i < runs; ++i)
    {
        const auto start = threadCpuMilliseconds();
        work();
        fastest = std::min (fastest, threadCpuMilliseconds() - start);
    }

    return fastest;
}

/** The element's text as the host block carries it. */
inline juce::String singleLine (const juce::XmlElement& element)
{
    return element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

inline juce::String stateText (fulcra::PluginState& state)
{
    return singleLine (*state.convertStateToXml());
}

inline std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
{
    return juce::parseXML (text);
}

/** A host block with the given text and length field; the zero byte follows the text. */
inline juce::MemoryBlock makeBlock (const juce::String& text, std::optional<juce::int32> lengthField = std::nullopt,
                                    juce::uint32 magic = fulcra::HostStateBlock::magic)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (lengthField.value_or ((juce::int32) text.getNumBytesAsUTF8()));
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

inline void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

inline juce::String blockText (const juce::MemoryBlock& block)
{
    return fulcra::HostStateBlock::extractText (block.getData(), (int) block.getSize());
}

} // namespace state_testing
