#include "TestHelpers.h"

#if JUCE_LINUX
 // The message loop's own list of its file descriptors: internal to JUCE, but
 // the only way to see whether the loop has something waiting.
 #include <juce_events/native/juce_linux_EventLoopInternal.h>

 #include <dlfcn.h>
 #include <poll.h>
#endif

#include <atomic>
#include <memory>
#include <vector>

namespace testing_helpers
{

bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return condition();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void runMessageLoopFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

namespace
{
    /** Enough rounds for any chain of updates that posts further updates;
        periodic timers are what would make more rounds go on for ever. */
    constexpr int maximumDrainRounds = 10;

    int millisecondsUntil (juce::uint32 deadline)
    {
        const auto now = juce::Time::getMillisecondCounter();
        return deadline > now ? (int) (deadline - now) : 0;
    }

    bool runUntilDueTimersHaveFired (int timersDueWithinMs, juce::uint32 deadline)
    {
        struct Barrier : juce::Timer
        {
            void timerCallback() override
            {
                stopTimer();
                fired = true;
            }

            bool fired = false;
        };

        Barrier barrier;
        barrier.startTimer (timersDueWithinMs);
        return runMessageLoopUntil ([&barrier] { return barrier.fired; }, millisecondsUntil (deadline));
    }

    bool deliverMarker (juce::uint32 deadline)
    {
        // Shared, since the marker may still arrive after a timed-out wait.
        auto arrived = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync ([arrived] { *arrived = true; });
        return runMessageLoopUntil ([arrived] { return arrived->load(); }, millisecondsUntil (deadline));
    }

    /** Whether one of the message loop's sources (the message queue, the
        window system's connection, a hosted plug-in's) has something waiting. */
    bool loopHasSomethingWaiting()
    {
       #if JUCE_LINUX
        std::vector<pollfd> sources;

        for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            sources.push_back ({ fd, POLLIN, 0 });

        return ! sources.empty() && poll (sources.data(), (nfds_t) sources.size(), 0) > 0;
       #else
        // No way to look: every round runs.
        return true;
       #endif
    }
}

bool drainMessageQueue (int timersDueWithinMs, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    if (timersDueWithinMs > 0 && ! runUntilDueTimersHaveFired (timersDueWithinMs, deadline))
        return false;

    for (int round = 0; round < maximumDrainRounds; ++round)
    {
        if (! deliverMarker (deadline))
            return false;

        if (! loopHasSomethingWaiting())
            return true;
    }

    return true;
}

// The handler is process-wide in Xlib, so it also covers the displays that a
// hosted plug-in's own copy of JUCE opens. libX11 is looked up, not linked, as
// JUCE itself does; it is loaded once the desktop has been asked for its displays.
static void silenceXErrors()
{
   #if JUCE_LINUX
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
   #endif
}

bool hasDisplay()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return false;

    silenceXErrors();
    return true;
}

juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                 juce::Point<float> mouseDownPosition, int numberOfClicks)
{
    const auto now = juce::Time::getCurrentTime();

    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             mouseDownPosition, now, numberOfClicks, position != mouseDownPosition);
}

} // namespace testing_helpers
