#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace host_testing
{

/** What the X server itself shows, asked over a connection of the test's own,
    so a check sees the windows as the server has them rather than as either
    copy of JUCE (the host's or the hosted plug-in's) believes them to be.
    Used on the message thread only; X errors must be silenced first
    (testing_helpers::hasDisplay), as windows may vanish while it looks. */
class X11Probe
{
public:
    X11Probe();
    ~X11Probe();

    bool isOpen() const;

    /** Whether the peer's window is mapped, and so are all its ancestors. */
    bool isViewable (juce::ComponentPeer& peer) const;

    /** Whether a window nested at least two levels inside the peer's (where a
        hosted editor's own window sits, in the host's embedding window) is
        viewable at the given size. */
    bool showsNestedWindowOfSize (juce::ComponentPeer& peer, int width, int height) const;

    /** The peer's window as the server shows it, child windows included;
        invalid when it cannot be read. */
    juce::Image grab (juce::ComponentPeer& peer, int width, int height) const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};

} // namespace host_testing
