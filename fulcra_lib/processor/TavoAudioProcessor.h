#pragma once

namespace fulcra
{

namespace processor_detail
{
    /** Holds the message thread through the last part of a processor's teardown.

        A host may release a processor on any of its threads while the message thread
        runs for other instances, and the message thread reaches the processor's
        timers, pending updates, parameters and their values until they are gone. As
        the processor's first base this is destroyed last, after the juce::AudioProcessor
        base and the parameters it owns, so everything in between goes while the message
        thread waits between two messages. */
    class MessageThreadHold
    {
    protected:
        /** The destroying thread, any: waits until the message thread is between two
            messages and keeps it there until this object goes. Without a message
            manager nothing runs there, and nothing is held. */
        void holdMessageThread();

    private:
        std::optional<juce::MessageManagerLock> lock;
    };
}

/** The library's processor base: owns the plug-in state, its tempo watcher,
    look-and-feel and support folder, answers the host's fixed queries and
    implements the host state block. A product supplies the audio work and the editor. */
class TavoAudioProcessor : private processor_detail::MessageThreadHold,
                           public juce::AudioProcessor,
                           public PluginState::Listener
{
public:
    explicit TavoAudioProcessor (const BusesProperties& buses);
    /** Any thread: stops the hand-off of parameter changes, then holds the message
        thread while the state, its timers and the parameters go. */
    ~TavoAudioProcessor() override;

    const juce::String getName() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;

    /** Any thread the host saves from, beside audio processing: reads the state under
        the state lock only, never the callback lock, so that a restore on another
        thread cannot change the state meanwhile. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** The host's state thread: checks and parses the block without a lock, holds the
        callback lock and then the state lock only while the state is replaced, then
        takes the editor size from the restored state. */
    void setStateInformation (const void* data, int sizeInBytes) override;

    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    bool silenceInProducesSilenceOut() const override;

    void presetLoaded() override;
    /** Converts a parameter value read from a state that has no version stamp. */
    virtual float LoadingOldParameterValueFromPreset (juce::String paramID, float value);

    PluginState state;
    // The editor's last size: written by the editor on the message thread and by a
    // restore on the host's thread, read by a save on the host's thread.
    std::atomic<int32_t> uiWidth { 0 };
    std::atomic<int32_t> uiHeight { 0 };

private:
    struct EditorSize
    {
        int32_t width, height;
    };

    static constexpr const char* uiWidthName = "UIWidth";
    static constexpr const char* uiHeightName = "UIHeight";

    // Held by a save while it writes the editor size into the state and reads the
    // state, and by a restore, inside the callback lock, while it replaces the state.
    juce::CriticalSection stateLock;

    void applyRestoredState (juce::XmlElement& element);
    void storeEditorSizeInState();
    void setStringValue (const juce::String& name, const juce::String& value);
    void registerEditorSizeValues (const juce::XmlElement& element);
    static EditorSize readEditorSize (const juce::XmlElement& element);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavoAudioProcessor)
};

} // namespace fulcra
