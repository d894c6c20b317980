namespace fulcra
{

BPMAndTimeSignature::BPMAndTimeSignature()
{
    startTimer (timerIntervalMs);
}

BPMAndTimeSignature::~BPMAndTimeSignature()
{
    listeners.clear();
    stopTimer();
}

void BPMAndTimeSignature::timerCallback()
{
    if (! changed)
        return;

    // Last added first; a listener may remove entries while being told.
    for (int i = listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, listeners.size() - 1);

        if (i < 0)
            break;

        listeners.getUnchecked (i)->bpmAndTimeSignatureChanged (bpm, secondField, firstField);
    }

    changed = false;
}

} // namespace fulcra
