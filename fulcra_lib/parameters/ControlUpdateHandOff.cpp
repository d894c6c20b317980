namespace fulcra
{

#if JUCE_LINUX || JUCE_BSD
ControlUpdateHandOff::Wakeup::Wakeup() { sem_init (&semaphore, 0, 0); }
ControlUpdateHandOff::Wakeup::~Wakeup() { sem_destroy (&semaphore); }
void ControlUpdateHandOff::Wakeup::post() noexcept { sem_post (&semaphore); }

void ControlUpdateHandOff::Wakeup::wait() noexcept
{
    // A signal delivered to this thread ends the wait early.
    while (sem_wait (&semaphore) != 0 && errno == EINTR) {}
}
#else
ControlUpdateHandOff::Wakeup::Wakeup() : event (false) {}
ControlUpdateHandOff::Wakeup::~Wakeup() = default;
void ControlUpdateHandOff::Wakeup::post() noexcept { event.signal(); }
void ControlUpdateHandOff::Wakeup::wait() noexcept { event.wait (-1); }
#endif

//==============================================================================
ControlUpdateHandOff::ControlUpdateHandOff()
    : handOffThread ([this] { handOffUntilStopped(); })
{
}

ControlUpdateHandOff::~ControlUpdateHandOff()
{
    stop();
}

void ControlUpdateHandOff::attach (TavoAudioParameter& parameter)
{
    parameters.add (&parameter);
    parameter.controlUpdateHandOff = this;
}

void ControlUpdateHandOff::request() noexcept
{
    if (! handOffUnderway.exchange (true))
        wakeup.post();
}

void ControlUpdateHandOff::stop()
{
    if (! stopRequested.exchange (true))
    {
        wakeup.post();
        stopSignal.signal();
    }

    if (handOffThread.joinable())
        handOffThread.join();

    // A delivery running now ends before the lock is gained; one posted but not yet
    // begun is cancelled. Without a message manager nothing runs deliveries.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        const juce::MessageManagerLock lock;
        cancelPendingUpdate();
    }
}

void ControlUpdateHandOff::handOffUntilStopped()
{
    for (;;)
    {
        wakeup.wait();

        if (stopRequested)
            return;

        // Posting allocates and takes the queue's lock, which is why it happens here.
        triggerAsyncUpdate();

        if (stopSignal.wait (restAfterHandOffMs))
            return;
    }
}

void ControlUpdateHandOff::handleAsyncUpdate()
{
    // Lowered before the flags are taken: a change made from here on raises its
    // flag again and wakes the thread for the next hand-off.
    handOffUnderway = false;

    for (auto* parameter : parameters)
        parameter->takeChangesMadeElsewhere();
}

} // namespace fulcra
