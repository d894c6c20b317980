#include "GifButton.h"

GifButton::GifButton()
{
    addAndMakeVisible (knob);
    addListener (this);
    knob.ignoreMouseDown = true;
    knob.addMouseListener (this, false);
    knob.setOpaque (true);
}

GifButton::~GifButton()
{
    knob.removeMouseListener (this);
    removeListener (this);
    stopTimer();
}

//==============================================================================
void GifButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == &knob)
        setToggleState (! getToggleState(), juce::sendNotification);
}

void GifButton::mouseDrag (const juce::MouseEvent&) {}

void GifButton::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentWhite);
}

void GifButton::resized()
{
    knob.setBounds (getLocalBounds());
}

//==============================================================================
void GifButton::buttonClicked (juce::Button*)
{
    const auto target = getToggleState() ? 1.0 : 0.0;

    if (target != targetValue)
    {
        targetValue = target;
        stepsLeft = numSteps;

        if (numSteps > 0)
            stepIncrement = (target - currentValue) / numSteps;
        else
            currentValue = target;
    }

    startTimer (timerIntervalMs);
}

void GifButton::buttonStateChanged (juce::Button*) {}

void GifButton::timerCallback()
{
    double next = targetValue;

    if (stepsLeft > 0)
    {
        --stepsLeft;
        currentValue += stepIncrement;
        next = currentValue;
    }

    knob.setValue (next, juce::sendNotificationAsync);

    if (next == 0.0)
        stopTimer();
}
