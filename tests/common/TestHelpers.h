#pragma once

#include <fulcra_lib/fulcra_lib.h>

#include <functional>

namespace testing_helpers
{

/** Runs the message loop until the condition holds or the timeout passes.
    Returns whether the condition held. */
bool runMessageLoopUntil (const std::function<bool()>& condition, int timeoutMs = 2000);

/** Runs the message loop for a fixed time, so pending asynchronous updates are delivered. */
void runMessageLoopFor (int milliseconds);

} // namespace testing_helpers
