#pragma once

#include <vector>

namespace fulcra
{

/** Keeps, for threads that may not touch components, whether one component is
    disabled, by itself or through a parent. A component tells only its own
    listeners when its enablement changes, not those of its children, so the
    mirror listens to the component and to every parent above it, and follows
    that chain when it changes. Message thread, but for isDisabled. */
class EnablementMirror : private juce::ComponentListener
{
public:
    EnablementMirror() = default;
    /** Message thread, or a thread holding its lock, while a component is watched. */
    ~EnablementMirror() override;

    /** Message thread: mirrors this component from now on; nullptr mirrors none,
        which reads as enabled. */
    void watch (juce::Component* component);

    /** Any thread: whether the component was disabled when the message thread last
        looked, which is at every change of its chain. */
    bool isDisabled() const noexcept { return disabled; }

private:
    void componentEnablementChanged (juce::Component&) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

    void listenToChain();
    void stopListening();
    void refresh();

    juce::Component* target = nullptr;
    // The target and its parents, each with this as a listener.
    std::vector<juce::Component*> chain;
    // Written on the message thread; read by isDisabled on any thread.
    std::atomic<bool> disabled { false };

    JUCE_DECLARE_NON_COPYABLE (EnablementMirror)
};

} // namespace fulcra
