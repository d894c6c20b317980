#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testing_helpers
{

/** Runs the message loop until the condition holds or the timeout passes.
    Returns whether the condition held. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 2000);

/** Runs the message loop for a fixed time, so pending asynchronous updates are delivered. */
void runMessageLoopFor (int milliseconds);

/** True when windows can be opened; then X errors are silenced as well, for the
    rest of the run. A bare X server without a window manager lacks atoms that
    JUCE's window set-up names; JUCE silences the resulting protocol errors only
    in standalone apps, and Xlib's default handler would end the test binary. */
bool hasDisplay();

/** A mouse event from the main mouse source, as the toolkit would deliver it to
    `component` (or to a mouse listener of it). */
juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                 juce::Point<float> mouseDownPosition = {}, int numberOfClicks = 1);

} // namespace testing_helpers
