#pragma once

#include <thread>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <semaphore.h>
#endif

namespace fulcra
{

class TavoAudioParameter;

/** Carries the changes that a processor's parameters take on other threads (host
    automation on the audio thread, a state restore) to the message thread, where
    their values and controls follow.

    A change raises its parameter's flags and wakes a thread of this hand-off
    through a semaphore, which costs the changing thread no lock, no allocation and
    no message; that thread posts one update to the message thread, which takes
    every raised flag. One hand-off at most is on its way at a time, and the thread
    rests a display frame after each, so any stream of changes gives at most one
    refresh per frame, while a processor whose parameters do not change costs no
    wake-up at all. */
class ControlUpdateHandOff : private juce::AsyncUpdater
{
public:
    /** Any thread. Starts the hand-off's thread. */
    ControlUpdateHandOff();
    /** Stops the hand-off first (see stop). */
    ~ControlUpdateHandOff() override;

    /** Construction only, before any change: the parameter hands its changes off
        here, and this hands them back to it on the message thread. */
    void attach (TavoAudioParameter& parameter);

    /** Any thread, the audio thread included: takes no lock, allocates nothing and
        posts no message. Flags raised before the call reach the message thread. */
    void request() noexcept;

    /** Any thread, though not from within a delivery: ends the hand-off. On return
        no delivery runs and none will, so the parameters may go; requests made
        later are dropped. */
    void stop();

    /** How long the hand-off's thread rests after each hand-off: about one frame of a
        60 Hz display, so that host automation moves a knob as often as it repaints. */
    static constexpr int restAfterHandOffMs = 16;

private:
    /** A counting semaphore whose post the audio thread may call. */
    class Wakeup
    {
    public:
        Wakeup();
        ~Wakeup();
        void post() noexcept;
        void wait() noexcept;

    private:
       #if JUCE_LINUX || JUCE_BSD
        // sem_post is async-signal-safe: no lock and no allocation.
        sem_t semaphore;
       #else
        // Elsewhere a waitable event stands in, which briefly takes a lock on post.
        juce::WaitableEvent event;
       #endif

        JUCE_DECLARE_NON_COPYABLE (Wakeup)
    };

    void handleAsyncUpdate() override;
    void handOffUntilStopped();

    juce::Array<TavoAudioParameter*> parameters;
    // Raised by request on any thread; lowered on the message thread as a delivery starts.
    std::atomic<bool> handOffUnderway { false };
    // Raised once, by stop.
    std::atomic<bool> stopRequested { false };
    Wakeup wakeup;
    // Ends the rest after a hand-off early when the hand-off stops.
    juce::WaitableEvent stopSignal;
    // Last, so that it starts after everything it uses.
    std::thread handOffThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlUpdateHandOff)
};

} // namespace fulcra
