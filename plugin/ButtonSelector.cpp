#include "ButtonSelector.h"

ButtonSelector::ButtonSelector()
{
    valueSlider.addListener (this);
}

ButtonSelector::~ButtonSelector()
{
    if (attachedParameter != nullptr)
        attachedParameter->listeners.removeAllInstancesOf (this);

    buttons.clear();
}

void ButtonSelector::attachToParameter (fulcra::PluginState* stateToUse, juce::String paramID)
{
    state = stateToUse;
    customLayout = true;

    attachedParameter = state->findParameter (paramID);

    if (attachedParameter == nullptr)
        return;

    choices = attachedParameter->choices;

    for (int i = 0; i < choices.size(); ++i)
    {
        auto* button = new fulcra::ImageToggleButton();
        button->setButtonText (choices[i]);
        button->setRadioGroupId (radioGroup, juce::dontSendNotification);
        button->id = i;
        button->addListener (this);
        addAndMakeVisible (button);
        buttons.add (button);
    }

    state->bind (paramID, &valueSlider);
    attachedParameter->listeners.add (this);
    sliderValueChanged (&valueSlider);
}

void ButtonSelector::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::transparentWhite);
}

void ButtonSelector::resized()
{
    if (customLayout || buttons.isEmpty())
        return;

    const auto columnWidth = getWidth() / buttons.size();

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setBounds (i * columnWidth, 0, columnWidth, getHeight());
}

void ButtonSelector::sliderValueChanged (juce::Slider* slider)
{
    showValue (slider->getValue());
}

void ButtonSelector::showValue (double value)
{
    const auto selected = (int) std::nearbyint (value);

    for (auto* button : buttons)
        if (button->id == selected)
            button->setToggleState (true, juce::dontSendNotification);
}

void ButtonSelector::buttonClicked (juce::Button* button)
{
    if (! button->getToggleState())
        return;

    if (auto* imageButton = dynamic_cast<fulcra::ImageToggleButton*> (button))
        valueSlider.setValue (imageButton->id, juce::sendNotificationAsync);
}

void ButtonSelector::parameterChanged (fulcra::TavoAudioParameter& parameter)
{
    showValue (parameter.getRangedValue());
}
