#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "TestPlayHead.h"
#include "TestSignals.h"
#include "X11Probe.h"

#include <functional>
#include <optional>
#include <vector>

namespace host_testing
{

using testing_helpers::TestPlayHead;
using testing_helpers::fillWithNoise;

/** Finds the bundle's plug-in description; fails the test when it cannot be scanned. */
inline std::optional<juce::PluginDescription> describeBundle()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, TARDIGO_VST3_BUNDLE);

    if (found.isEmpty())
        return std::nullopt;

    return *found.getFirst();
}

/** Creates a fresh instance of the built bundle, prepared for the given rate and block size. */
inline std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double sampleRate = 48000.0, int blockSize = 512)
{
    auto description = describeBundle();

    if (! description.has_value())
        return nullptr;

    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (*description, sampleRate, blockSize, error);

    if (instance == nullptr)
    {
        ADD_FAILURE() << "could not create the plug-in: " << error;
        return nullptr;
    }

    instance->enableAllBuses();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);
    return instance;
}

/** An instance to keep for a whole test, as a DAW keeps one on another track.
    While one instance lives, the plug-in's own runtime (its message manager,
    its message thread and its connection to the X server) stays up between
    the instances a test creates and deletes. Otherwise every new instance
    starts that runtime again, and each start keeps the host waiting until the
    plug-in's new message thread has come up and connected to the X server:
    up to ten seconds a time on a starved machine, which is how a test of ten
    rounds (three starts each) ran into CTest's time limit. */
inline std::unique_ptr<juce::AudioPluginInstance> keepPluginRuntimeUp() { return loadPlugin(); }

/** Runs the message loop until the host side has delivered everything pending,
    including the callbacks of timers due within the given time (see
    testing_helpers::drainMessageQueue); fails the test if it does not settle. */
inline void pumpMessages (int milliseconds = 50)
{
    if (! testing_helpers::drainMessageQueue (milliseconds))
        ADD_FAILURE() << "waited " << testing_helpers::generousTimeoutMs << " ms for the message queue to settle in vain";
}

/** Runs the message loop until the condition holds; on a timeout, the failure
    names what did not happen. */
inline ::testing::AssertionResult waitFor (const char* what, const std::function<bool()>& condition)
{
    if (testing_helpers::runMessageLoopUntil (condition))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "waited " << testing_helpers::generousTimeoutMs << " ms for " << what
                                         << " in vain";
}

/** Runs the message loop until nothing is pending on the host side. */
inline ::testing::AssertionResult waitUntilMessagesAreDelivered()
{
    if (testing_helpers::drainMessageQueue())
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "waited " << testing_helpers::generousTimeoutMs
                                         << " ms for the message queue to settle in vain";
}

/** Feeds blocks of stereo noise through the plug-in, calling `beforeBlock` (when
    given) ahead of each; succeeds when the output is the input delayed by the
    latency the plug-in reports, sample for sample across block ends and with
    silence before the first block, or names the first sample that differs. */
inline ::testing::AssertionResult passesNoiseThroughDelayedByItsLatency (juce::AudioPluginInstance& plugin, int blockSize,
                                                                        int numBlocks, juce::int64 seed,
                                                                        const std::function<void (int)>& beforeBlock = {})
{
    juce::Random random (seed);
    juce::MidiBuffer midi;
    const auto latency = plugin.getLatencySamples();
    std::vector<float> input[2];

    for (int block = 0; block < numBlocks; ++block)
    {
        if (beforeBlock)
            beforeBlock (block);

        juce::AudioBuffer<float> buffer (2, blockSize);
        fillWithNoise (buffer, random);

        for (int channel = 0; channel < 2; ++channel)
            input[channel].insert (input[channel].end(), buffer.getReadPointer (channel),
                                   buffer.getReadPointer (channel) + blockSize);

        plugin.processBlock (buffer, midi);

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto t = block * blockSize + i;
                const auto expected = t < latency ? 0.0f : input[channel][(size_t) (t - latency)];

                if (buffer.getSample (channel, i) != expected)
                    return ::testing::AssertionFailure() << "block " << block << " channel " << channel << " sample " << i
                                                         << ": " << buffer.getSample (channel, i)
                                                         << " instead of " << expected
                                                         << " (the input " << latency << " samples earlier)";
            }
    }

    return ::testing::AssertionSuccess();
}

//==============================================================================
/** The framework's envelope around the plug-in's state inside the block the
    host keeps for its component: a magic number and the text's length. */
constexpr int pluginStateHeaderBytes = 8;
constexpr int pluginStateMagic = 0x21324356;

/** The plug-in's own state element, as it wrote it into the block that the
    host keeps for its component (base64 inside the host's XML). */
inline std::unique_ptr<juce::XmlElement> readPluginStateElement (const juce::XmlElement& hostState)
{
    juce::MemoryBlock block;
    const auto* component = hostState.getChildByName ("IComponent");

    if (component == nullptr || ! block.fromBase64Encoding (component->getAllSubText())
        || block.getSize() <= (size_t) pluginStateHeaderBytes)
        return nullptr;

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + pluginStateHeaderBytes,
                                              (int) block.getSize() - pluginStateHeaderBytes - 1);
    return juce::XmlDocument::parse (text);
}

/** Puts the element back in place of the plug-in's state in the host's XML. */
inline void writePluginStateElement (juce::XmlElement& hostState, const juce::XmlElement& element)
{
    const auto text = element.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    juce::MemoryOutputStream out;
    out.writeInt (pluginStateMagic);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);

    auto* component = hostState.getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (out.getMemoryBlock().toBase64Encoding());
}

/** The plug-in's project as the host would save it after the editor had been
    resized to width x height. */
inline juce::MemoryBlock projectWithEditorSize (juce::AudioPluginInstance& plugin, int width, int height)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    auto project = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());

    if (project == nullptr)
        return {};

    auto pluginState = readPluginStateElement (*project);

    if (pluginState == nullptr)
        return {};

    pluginState->setAttribute ("UIWidth", width);
    pluginState->setAttribute ("UIHeight", height);
    writePluginStateElement (*project, *pluginState);

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*project, result);
    return result;
}

inline juce::AudioProcessorParameter* findParameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

/** The host's side of an open editor: a plain window on the desktop holding it. */
class EditorHolder : public juce::Component
{
public:
    explicit EditorHolder (juce::AudioProcessorEditor& editorToHold)
        : editor (editorToHold)
    {
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
        setTopLeftPosition (20, 20);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
    }

    ~EditorHolder() override
    {
        removeFromDesktop();
        removeChildComponent (&editor);
    }

    void childBoundsChanged (juce::Component*) override { setSize (editor.getWidth(), editor.getHeight()); }

private:
    juce::AudioProcessorEditor& editor;
};

/** Runs the message loop until the host's window is on screen with the hosted
    editor's own window inside it: the X server shows the host's window mapped
    and, nested in it, a window of the editor's size (the plug-in's, embedded
    by the host), and all that led there has been delivered. On a timeout, the
    failure names the step that did not come. */
inline ::testing::AssertionResult waitUntilEditorIsShowing (EditorHolder& window, juce::AudioProcessorEditor& editor,
                                                            const X11Probe& x11)
{
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return ::testing::AssertionFailure() << "the host's window has no window-system peer";

    if (! x11.isOpen())
        return ::testing::AssertionFailure() << "no connection to the X server to look at the windows with";

    if (auto mapped = waitFor ("the host's window to be mapped", [&] { return x11.isViewable (*peer); }); ! mapped)
        return mapped;

    if (auto showing = waitFor ("the editor to show", [&] { return window.isShowing() && editor.isShowing(); }); ! showing)
        return showing;

    const auto editorWindowShown = [&] { return x11.showsNestedWindowOfSize (*peer, editor.getWidth(), editor.getHeight()); };

    if (auto embedded = waitFor ("the plug-in's editor window to show inside the host's", editorWindowShown); ! embedded)
        return embedded << " (editor " << editor.getWidth() << " x " << editor.getHeight() << ")";

    return waitUntilMessagesAreDelivered();
}

} // namespace host_testing
