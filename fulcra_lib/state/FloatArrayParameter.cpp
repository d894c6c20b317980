namespace fulcra
{

FloatArrayParameter::FloatArrayParameter (const juce::String& nameToUse, int numValues,
                                          bool storeAsFloats, float initialValue)
    : name (nameToUse),
      writeAsFloats (storeAsFloats),
      size (juce::jmax (0, numValues)),
      values ((size_t) juce::jmax (1, size))
{
    std::fill (values.get(), values.get() + size, initialValue);
}

juce::String FloatArrayParameter::getAsString() const
{
    constexpr float percent = 100.0f;
    juce::StringArray items;
    items.ensureStorageAllocated (size);

    for (int i = 0; i < size; ++i)
    {
        if (writeAsFloats)
            items.add (StateText::shortFloat ((double) values[i]));
        else
            items.add (StateText::integer (StateText::truncateToInteger ((double) (values[i] * percent))));
    }

    return StateText::joinList (items);
}

void FloatArrayParameter::setFromString (const juce::String& text)
{
    if (text.isEmpty())
        return;

    const auto tokens = StateText::splitList (text, size);

    for (int i = 0; i < tokens.size(); ++i)
        values[i] = readToken (tokens[i]);

    callListenersLastFirst (listeners, [this] (Listener& l) { l.floatArrayChanged (*this); });
}

float FloatArrayParameter::readToken (const juce::String& token) const
{
    constexpr float percent = 100.0f;

    if (writeAsFloats)
        return (float) StateText::readDouble (token);

    return (float) StateText::readInteger (token) / percent;
}

} // namespace fulcra
