#pragma once

namespace fulcra
{

/** Calls fn on every listener, the last added first. The index is lowered to the
    list's current size before each call, so a listener may remove itself or others
    while being told. */
template <typename ListenerType, typename Function>
void callListenersLastFirst (juce::Array<ListenerType*>& listeners, Function&& fn)
{
    for (int i = listeners.size(); --i >= 0;)
    {
        i = juce::jmin (i, listeners.size() - 1);

        if (i < 0)
            break;

        fn (*listeners.getUnchecked (i));
    }
}

} // namespace fulcra
