namespace fulcra
{

StringParameter::StringParameter (const juce::String& nameToUse, const juce::String& initialValue)
    : name (nameToUse),
      value (initialValue),
      defaultValue (initialValue),
      identifier (nameToUse)
{
}

void StringParameter::notifyListeners()
{
    callListenersLastFirst (listeners, [this] (Listener& l) { l.stringParameterChanged (name, value); });
}

} // namespace fulcra
