namespace fulcra
{

FloatArrayGroup::FloatArrayGroup (const juce::String& nameToUse, int valuesPerArray)
    : name (nameToUse),
      memberLength (juce::jmax (0, valuesPerArray))
{
}

} // namespace fulcra
