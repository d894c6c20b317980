#pragma once

#include <fulcra_lib/fulcra_lib.h>

/** A row of radio-style image buttons, one per choice of a parameter. The
    selector binds a hidden slider to the parameter and keeps the buttons and
    the slider in step. Message thread only. */
class ButtonSelector : public juce::Component,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       private fulcra::TavoAudioParameter::Listener
{
public:
    ButtonSelector();
    ~ButtonSelector() override;

    /** Creates one button per choice of the parameter, binds the hidden slider to
        it and shows its current value. Does nothing for an unknown identifier. */
    void attachToParameter (fulcra::PluginState* stateToUse, juce::String paramID);

    void paint (juce::Graphics&) override;
    void resized() override;
    /** Switches on the button whose id is the slider's value rounded half to even. */
    void sliderValueChanged (juce::Slider*) override;
    /** Passes a click on a button that is now on to the slider, asynchronously. */
    void buttonClicked (juce::Button*) override;

    static constexpr int radioGroup = 1;

    juce::Slider valueSlider;
    bool customLayout = false;
    juce::StringArray choices;
    juce::OwnedArray<fulcra::ImageToggleButton> buttons;
    fulcra::PluginState* state = nullptr;

private:
    // The parameter moves its bound slider without notification when it changes
    // elsewhere (host automation, a loaded state), so the buttons follow the
    // parameter's own update instead.
    void parameterChanged (fulcra::TavoAudioParameter&) override;
    void popupMenuResult (fulcra::TavoAudioParameter&, int) override {}
    void showValue (double value);

    fulcra::TavoAudioParameter* attachedParameter = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonSelector)
};
