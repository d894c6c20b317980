#pragma once

#include "PluginProcessor.h"

/** The product's editor: the main panel at its design size, shown scaled, with
    a corner handle and the size the user last chose. Message thread only. */
class PloverAudioProcessorEditor : public fulcra::TavoAudioProcessorEditor
{
public:
    explicit PloverAudioProcessorEditor (PloverAudioProcessor&);
    ~PloverAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    static int readSizeAttribute (const juce::XmlElement& sizeFile, const char* name, int fallback);
    void restoreFirstSize();
    void openAt (int width, int height);
    void applyScale (double newScale);

    PloverAudioProcessor& processorRef;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PloverAudioProcessorEditor)
};
