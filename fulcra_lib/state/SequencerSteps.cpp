namespace fulcra
{

void SequencerSteps::addStep (int firstValue, int secondValue, float floatValue, bool flag)
{
    const juce::ScopedLock sl (lock);
    steps.add (new SequencerStep { firstValue, secondValue, floatValue, flag });
}

void SequencerSteps::notifyListeners()
{
    callListenersLastFirst (listeners, [] (Listener& l) { l.sequencerChanged(); });
}

} // namespace fulcra
