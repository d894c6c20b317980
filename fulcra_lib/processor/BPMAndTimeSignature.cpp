/*
 * Each timer tick reports a set changed flag to the listeners once and then clears it, so several
 * changes between ticks become one call.
 */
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

    callListenersLastFirst (listeners, [this] (Listener& l) { l.bpmAndTimeSignatureChanged (bpm, secondField, firstField); });

    changed = false;
}

} // namespace fulcra
