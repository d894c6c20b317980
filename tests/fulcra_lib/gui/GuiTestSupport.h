#pragma once

#include <gtest/gtest.h>
#include <fulcra_lib/fulcra_lib.h>

#include "TestHelpers.h"

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

namespace gui_test_support
{

/** The smallest concrete processor on the library's base. */
class TestProcessor : public fulcra::TavoAudioProcessor
{
public:
    TestProcessor()
        : fulcra::TavoAudioProcessor (BusesProperties()
                                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
};

/** A mouse event from the main mouse source, as the toolkit would deliver it to
    `component` (or to a mouse listener of it). */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::Point<float> position,
                                        juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                        juce::Point<float> mouseDownPosition = {}, int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();

    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             mouseDownPosition, now, numberOfClicks, position != mouseDownPosition);
}

/** Paints the component with its children into a fresh transparent image. */
inline juce::Image paintToImage (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
    return image;
}

/** A bare X server without a window manager lacks atoms that JUCE's window
    set-up names; JUCE silences the resulting protocol errors only in standalone
    apps, so a test binary that opens windows does the same. */
inline void silenceXErrors()
{
   #if JUCE_LINUX
    using ErrorHandler = int (*) (void*, void*);
    using SetErrorHandler = ErrorHandler (*) (ErrorHandler);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
        if (auto* setHandler = reinterpret_cast<SetErrorHandler> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
   #endif
}

/** True when windows can be opened; then X errors are silenced as well. */
inline bool hasDisplay()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return false;

    silenceXErrors();
    return true;
}

/** A fresh folder under the temporary directory, deleted with this object. */
class ScopedTempFolder
{
public:
    ScopedTempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("fulcra_gui_test", {}, false))
    {
        folder.createDirectory();
    }

    ~ScopedTempFolder() { folder.deleteRecursively(); }

    const juce::File folder;
};

} // namespace gui_test_support
