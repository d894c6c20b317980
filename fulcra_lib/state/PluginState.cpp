namespace fulcra
{

namespace
{
    constexpr int midiLearnMenuId = 1;
    constexpr int midiUnlearnMenuId = 2;
}

PluginState::PluginState (TavoAudioProcessor& owner)
    : processor (&owner)
{
    parameters.ensureStorageAllocated (reservedParameters);
    properties.set (UI_SCALE_RATIO, 1.0);
}

PluginState::~PluginState() = default;

void PluginState::addAudioParameter (TavoAudioParameter* parameter, bool)
{
    processor->addParameter (parameter);
    parameters.add (parameter);
    parameter->listeners.addIfNotAlreadyThere (this);
    parameterChanged (*parameter);
}

TavoAudioParameter* PluginState::findParameter (juce::String paramID) const
{
    for (auto* parameter : parameters)
        if (parameter->paramID == paramID)
            return parameter;

    return nullptr;
}

void PluginState::bindToFunction (juce::String paramID, std::function<void (float)> callback, bool)
{
    auto* parameter = findParameter (paramID);

    // An empty callback would throw out of setValue on the host's thread.
    if (parameter == nullptr || ! callback)
        return;

    parameter->callbacks.add (callback);
    callback (parameter->getRangedValue());
}

void PluginState::bind (juce::String paramID, juce::Slider* slider, bool)
{
    if (auto* parameter = findParameter (paramID); parameter != nullptr && slider != nullptr)
        parameter->bind (slider);
}

void PluginState::bind (juce::String paramID, juce::Button* button, bool)
{
    if (auto* parameter = findParameter (paramID); parameter != nullptr && button != nullptr)
        parameter->bind (button);
}

void PluginState::parameterChanged (TavoAudioParameter&) {}

void PluginState::popupMenuResult (TavoAudioParameter& parameter, int result)
{
    if (result == midiLearnMenuId)
        midiLearnRequested = true;
    else if (result == midiUnlearnMenuId)
        midiUnlearnRequested = true;
    else
        return;

    midiLearnParameter = &parameter;
}

} // namespace fulcra
