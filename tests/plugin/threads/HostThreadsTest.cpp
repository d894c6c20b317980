#include <gtest/gtest.h>

#include "MainUI.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "TestHelpers.h"
#include "TestPlayHead.h"
#include "TestSignals.h"

#include <atomic>
#include <functional>
#include <thread>

// Drives the plug-in from several threads at once, as a host does: audio blocks,
// automation, state saves and restores and texts on threads of their own, the
// editor and its knobs on the message thread. Meant for ThreadSanitizer, which
// reports any value that crosses threads unsafely; in other builds it checks
// that nothing crashes or stalls.
namespace
{

constexpr int deadlineMs = 180000;
constexpr int blockSize = 256;

/** A thread that repeats its work until told to stop, counting its rounds. */
class Worker
{
public:
    explicit Worker (std::function<void()> roundToRepeat)
        : round (std::move (roundToRepeat)),
          thread ([this]
          {
              while (! stopRequested)
              {
                  round();
                  ++rounds;
              }
          })
    {
    }

    ~Worker() { stop(); }

    void stop()
    {
        stopRequested = true;

        if (thread.joinable())
            thread.join();
    }

    int completedRounds() const { return rounds; }

private:
    std::function<void()> round;
    std::atomic<bool> stopRequested { false };
    std::atomic<int> rounds { 0 };
    std::thread thread;
};

/** A processor on a temporary support folder, prepared and playing. */
class HostThreadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (supportFolder.isDirectory());

        processor = std::make_unique<PloverAudioProcessor>();
        processor->state.supportFolder = supportFolder;
        processor->prepareToPlay (48000.0, blockSize);
        playHead.setPlaying (900.0, 4, 4, 0);
        processor->setPlayHead (&playHead);
    }

    void TearDown() override
    {
        processor->setPlayHead (nullptr);
        processor.reset();
    }

    /** One block as JUCE's VST3 client runs it: the host's parameter changes
        first, then the block under the callback lock, silence while suspended. */
    void processOneBlock (juce::AudioBuffer<float>& buffer, juce::Random& random)
    {
        automateEveryParameter (random);
        testing_helpers::fillWithNoise (buffer, random);
        juce::MidiBuffer midi;

        const juce::ScopedLock sl (processor->getCallbackLock());

        if (processor->isSuspended())
            buffer.clear();
        else
            processor->processBlock (buffer, midi);

        playHead.advance (blockSize);
    }

    void automateEveryParameter (juce::Random& random)
    {
        for (auto* parameter : processor->state.parameters)
            parameter->setValue (random.nextFloat());
    }

    /** As a host asks for the texts it shows, from any of its threads. */
    void askEveryText()
    {
        for (auto* parameter : processor->state.parameters)
            EXPECT_FALSE (parameter->getCurrentValueAsText().isEmpty()) << parameter->paramID;
    }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor->getStateInformation (block);
        return block;
    }

    void restore (const juce::MemoryBlock& block)
    {
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    /** A saved state that carries the editor's size, so that every save and every
        restore of it writes the state's size values. */
    juce::MemoryBlock saveWithEditorSize()
    {
        processor->uiWidth = 900;
        processor->uiHeight = 600;
        return save();
    }

    /** Opens the editor, drags the knob and clicks the on/off button as a user
        would, lets the editor's timers and updates run, and closes it again. */
    void useTheEditorOnce()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        auto* panel = dynamic_cast<MainUI*> (dynamic_cast<PloverAudioProcessorEditor&> (*editor).content.get());
        ASSERT_NE (panel, nullptr);

        dragKnob (*panel->bigKnob);
        panel->bigButton->setToggleState (! panel->bigButton->getToggleState(), juce::sendNotificationSync);
        // Lets the hand-off and the control updates reach the open editor.
        testing_helpers::runMessageLoopFor (40);
        editor.reset();
    }

    static void dragKnob (juce::Slider& knob)
    {
        using testing_helpers::makeMouseEvent;
        const auto centre = knob.getLocalBounds().getCentre().toFloat();

        knob.mouseDown (makeMouseEvent (knob, centre, juce::ModifierKeys::leftButtonModifier, centre));

        for (auto dy : { -40.0f, -80.0f, 30.0f, 90.0f })
            knob.mouseDrag (makeMouseEvent (knob, centre.translated (0.0f, dy), juce::ModifierKeys::leftButtonModifier, centre));

        knob.mouseUp (makeMouseEvent (knob, centre.translated (0.0f, 90.0f), juce::ModifierKeys(), centre));
    }

    // Declared first, so that it goes after the processor that uses it.
    testing_helpers::ScopedTempFolder temp { "tardigo_threads_test_" };
    const juce::File supportFolder = temp.folder;
    testing_helpers::TestPlayHead playHead;
    std::unique_ptr<PloverAudioProcessor> processor;
};

/** Repeats the editor round until it has run often enough and every worker has
    done its share; a loaded machine gives the workers little time. */
template <typename EditorRound>
void keepTheEditorBusyUntilAllCaughtUp (EditorRound&& editorRound, int minimumEditorRounds,
                                        std::initializer_list<const Worker*> workers)
{
    constexpr int minimumWorkerRounds = 20;
    const testing_helpers::Deadline deadline (deadlineMs);

    const auto allCaughtUp = [&] (int editorRounds)
    {
        if (editorRounds < minimumEditorRounds)
            return false;

        for (auto* worker : workers)
            if (worker->completedRounds() < minimumWorkerRounds)
                return false;

        return true;
    };

    for (int rounds = 0; ! allCaughtUp (rounds); ++rounds)
    {
        ASSERT_FALSE (deadline.hasPassed()) << "the workers stalled";
        editorRound();
    }
}

TEST_F (HostThreadsTest, AudioAutomationStateAndEditorAllAtOnce)
{
    juce::Random audioRandom (1), hostRandom (2);
    juce::AudioBuffer<float> buffer (2, blockSize);

    const auto stored = saveWithEditorSize();

    // Saves and restores on threads of their own, as a host autosaves from a worker
    // thread while another loads a project.
    Worker audio ([&] { processOneBlock (buffer, audioRandom); });
    Worker automation ([&] { automateEveryParameter (hostRandom); askEveryText(); });
    Worker saves ([&] { save(); });
    Worker restores ([&] { restore (stored); });

    keepTheEditorBusyUntilAllCaughtUp ([this] { useTheEditorOnce(); }, 20, { &audio, &automation, &saves, &restores });
}

TEST_F (HostThreadsTest, TextsFromAnotherThreadWhileTheEditorComesAndGoes)
{
    Worker texts ([&] { askEveryText(); });

    keepTheEditorBusyUntilAllCaughtUp ([this]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    }, 60, { &texts });
}

} // namespace
