#pragma once

namespace fulcra
{

class ControlUpdateHandOff;
class ModulationMatrixState;
class PopupDisplayComponent;

/** The library's one parameter class: a normalised value, a range from 0 to a
    maximum, value callbacks run on the thread that changes the value, and bound
    controls that follow the value on the message thread.

    A change made on the message thread posts the control update at once. A change
    made on any other thread (host automation on the audio thread, a state restore)
    goes through the ControlUpdateHandOff of the processor that registered the
    parameter, so that thread posts nothing, takes no lock and allocates nothing;
    without one, such a change reaches the callbacks and getValue alone. */
class TavoAudioParameter : public juce::AudioProcessorParameter,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public juce::ComboBox::Listener,
                           public juce::MouseListener,
                           public juce::Value::Listener,
                           public juce::AsyncUpdater
{
public:
    /** Told on the message thread; never owned by the parameter. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void parameterChanged (TavoAudioParameter&) = 0;
        virtual void popupMenuResult (TavoAudioParameter&, int result) = 0;
    };

    TavoAudioParameter (const juce::String& paramID, juce::String name, float defaultValue, float maximum, float interval);
    ~TavoAudioParameter() override;

    //==============================================================================
    /** Any thread. */
    float getValue() const override;
    /** Any thread. Runs the value callbacks on the calling thread and hands one
        control update to the message thread. NaN and infinities are ignored. */
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    juce::String getName (int maximumStringLength) const override;
    juce::String getLabel() const override;
    /** Any thread. Off the message thread it touches no component: the enablement
        of the bound slider is the one the message thread last saw. */
    juce::String getText (float value, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

    //==============================================================================
    void handleAsyncUpdate() override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonStateChanged (juce::Button*) override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void valueChanged (juce::Value&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    virtual float getRangedValue() const;
    /** Message thread. */
    virtual void bind (juce::ComboBox* box, bool notify);
    /** Message thread. */
    virtual void bindLinked (juce::ComboBox* box);

    /** Message thread: makes the slider the primary slider. */
    void bind (juce::Slider* s);
    /** Message thread: makes the toggle button the primary button. */
    void bind (juce::Button* b);
    /** Message thread: detaches the parameter from every bound control. */
    void unbindControls();
    /** The bubble text: name, ": ", then the value text. */
    juce::String getDisplayText() const;

    //==============================================================================
    juce::String paramID;
    int midiCC = -1;
    ModulationMatrixState* modulationMatrix = nullptr;
    int modulationDestination = 0;
    juce::Slider* slider = nullptr;
    juce::Slider* linkedSlider = nullptr;
    juce::Button* button = nullptr;
    juce::Button* linkedButton = nullptr;
    juce::ComboBox* comboBox = nullptr;
    juce::ComboBox* linkedComboBox = nullptr;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    juce::StringArray choices;
    bool hasChoices = false;
    bool comboIdOffset = false;
    bool contextMenuEnabled = true;
    std::unique_ptr<ParameterType> parameterType;
    // Set by setValue on any thread; read and cleared by the control handlers on the message thread.
    std::atomic<bool> updatingControls { false };
    // Written by the bind operations on the message thread; read by setValue on any thread.
    std::atomic<bool> notifyControls { true };
    float defaultValue = 0.0f;
    juce::String name;
    /** The normalised value for message-thread users: written only on the message
        thread, with the next hand-off after a change made on another thread. */
    juce::Value value;
    juce::NormalisableRange<float> range;
    juce::Array<Listener*> listeners;
    juce::Array<std::function<void (float)>> callbacks;

private:
    friend class ControlUpdateHandOff;

    static constexpr int reservedCallbacks = 32;
    static constexpr int popupDistanceFromSlider = 10;

    float normalise (double rangedValue) const;
    int getIdValue() const;
    void refreshControls (juce::Slider*, juce::Button*, juce::ComboBox*);
    void notifyListeners();
    void showPopupMenu (const juce::MouseEvent&);
    void resetSlidersToDefault();
    void placePopupDisplay();
    void handOffChangeMadeElsewhere() noexcept;
    /** Message thread, from the hand-off: the value and controls follow the changes
        made on other threads since the last time. */
    void takeChangesMadeElsewhere();
    bool isPrimarySliderDisabled() const;

    // The value itself; written by setValue on any thread.
    std::atomic<double> normalisedValue { 0.0 };
    // Raised by setValue off the message thread; taken on the message thread.
    std::atomic<bool> valueChangedElsewhere { false };
    std::atomic<bool> controlUpdateRequested { false };
    // Set once, while the processor is built, by the hand-off it is attached to.
    ControlUpdateHandOff* controlUpdateHandOff = nullptr;
    // Whether the primary slider or a parent is disabled, for getText on other threads.
    EnablementMirror primarySliderEnablement;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavoAudioParameter)
};

/** Text: dry and wet share in percent, "100-c/c". */
class MixParameter : public TavoAudioParameter
{
public:
    using TavoAudioParameter::TavoAudioParameter;
    juce::String getText (float value, int maximumStringLength) const override;
};

/** Text: "On" or "Off". */
class OnOffParameter : public TavoAudioParameter
{
public:
    using TavoAudioParameter::TavoAudioParameter;
    juce::String getText (float value, int maximumStringLength) const override;
};

} // namespace fulcra
