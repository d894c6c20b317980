#pragma once

#include <fulcra_lib/fulcra_lib.h>

/** The big on/off switch: a toggle button whose whole appearance is an embedded
    film-strip knob. A press on the knob toggles the button, and the knob then
    steps to 1 (on) or 0 (off) in numSteps ticks of 66 ms, playing the strip's
    transition. Message thread only. */
class GifButton : public juce::ToggleButton,
                  public juce::Timer,
                  public juce::Button::Listener
{
public:
    GifButton();
    ~GifButton() override;

    /** Toggles on the press when it lands on the knob; the framework's own press
        handling is not used. */
    void mouseDown (const juce::MouseEvent&) override;
    /** Empty: the framework's drag handling would hold the button down, and for
        touch and pen it judges "over" by the bounds alone, so the release would
        click again and toggle the button back. */
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** Starts a transition towards the new toggle state. */
    void buttonClicked (juce::Button*) override;
    void buttonStateChanged (juce::Button*) override;
    /** Every 66 ms while a transition runs or the button is on. */
    void timerCallback() override;

    static constexpr int timerIntervalMs = 66;

    double currentValue = 0.0;
    double targetValue = 0.0;
    double stepIncrement = 0.0;
    int stepsLeft = 0;
    int numSteps = 2;
    fulcra::Knob knob;

protected:
    using juce::ToggleButton::buttonStateChanged;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GifButton)
};
