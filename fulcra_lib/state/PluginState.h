#pragma once

namespace fulcra
{

class TavoAudioProcessor;
class FulcraDefaultLookAndFeel;

/** The plug-in's state: the parameter registry, the records saved with the
    host's project, and the objects the editor shares with the processor. */
class PluginState : public TavoAudioParameter::Listener
{
public:
    /** Told around every state or preset load, on the loading thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void beforePresetLoaded() {}
        virtual void presetLoaded() = 0;
    };

    explicit PluginState (TavoAudioProcessor& owner);
    ~PluginState() override;

    //==============================================================================
    /** Construction only: registers the parameter with the processor, which owns it from then on. */
    void addAudioParameter (TavoAudioParameter* parameter, bool unused = false);
    /** First parameter whose identifier matches exactly, or nullptr. */
    TavoAudioParameter* findParameter (juce::String paramID) const;
    /** Construction only: adds a value callback and calls it once at once with the
        current ranged value. Unknown identifiers and empty callbacks are refused. */
    void bindToFunction (juce::String paramID, std::function<void (float)> callback, bool unused = false);
    /** Message thread: binds a slider as the parameter's primary slider. */
    void bind (juce::String paramID, juce::Slider* slider, bool unused = false);
    /** Message thread: binds a toggle button as the parameter's primary button. */
    void bind (juce::String paramID, juce::Button* button, bool unused = false);

    void parameterChanged (TavoAudioParameter&) override;
    void popupMenuResult (TavoAudioParameter& parameter, int result) override;

    //==============================================================================
    BPMAndTimeSignature bpmAndTimeSignature;
    juce::File supportFolder;
    std::unique_ptr<FulcraDefaultLookAndFeel> lookAndFeel;
    juce::Array<TavoAudioParameter*> parameters;
    juce::String productFolderName;
    juce::HashMap<juce::String, juce::var> properties { propertySlots };
    juce::String presetName { "Init" };
    juce::String bankName { "Arps" };
    int presetVersion = 0;
    int loadedPresetVersion = 0;
    SequencerSteps sequencerSteps;
    std::unique_ptr<ModulationMatrixState> modulationMatrix;
    juce::Array<Listener*> listeners;
    TavoAudioProcessor* processor = nullptr;

    bool midiLearnRequested = false;
    bool midiUnlearnRequested = false;
    TavoAudioParameter* midiLearnParameter = nullptr;

private:
    static constexpr int propertySlots = 101;
    static constexpr int reservedParameters = 300;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginState)
};

} // namespace fulcra
