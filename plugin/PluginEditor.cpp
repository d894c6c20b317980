#include "PluginEditor.h"

#include "MainUI.h"

PloverAudioProcessorEditor::PloverAudioProcessorEditor (PloverAudioProcessor& p)
    : fulcra::TavoAudioProcessorEditor (p),
      processorRef (p)
{
    setLookAndFeel (p.state.lookAndFeel.get());

    content = std::make_unique<MainUI> (p.state);
    addAndMakeVisible (*content);

    createResizer();

    sizeFileStoresScale = false;
    resetToHalfSize = true;
    setUpScaledResizing (panel_layout::designWidth, panel_layout::designHeight);

    restoreFirstSize();
}

PloverAudioProcessorEditor::~PloverAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

void PloverAudioProcessorEditor::paint (juce::Graphics&) {}

void PloverAudioProcessorEditor::resized()
{
    fulcra::TavoAudioProcessorEditor::resized();
}

void PloverAudioProcessorEditor::applyScale (double newScale)
{
    scale = newScale;
    processorRef.state.properties.set (fulcra::UI_SCALE_RATIO, newScale);
    content->setTransform (juce::AffineTransform::scale ((float) newScale));
}

int PloverAudioProcessorEditor::readSizeAttribute (const juce::XmlElement& sizeFile, const char* name, int fallback)
{
    // atoi's reading, except that a number too large for an int stays too large instead of wrapping.
    return sizeFile.hasAttribute (name) ? fulcra::StateText::readInteger (sizeFile.getStringAttribute (name)) : fallback;
}

void PloverAudioProcessorEditor::restoreFirstSize()
{
    // Precedence: the size this processor remembers, then the size file, then the design size.
    const auto sizeFile = readSizeFile();

    // Read once: a restore on the host's thread may change them meanwhile.
    const int rememberedWidth = processorRef.uiWidth;
    const int rememberedHeight = processorRef.uiHeight;

    if (rememberedWidth > 0)
    {
        // A restored state may carry a width alone; its height then counts as too small.
        openAt (rememberedWidth, rememberedHeight);
        return;
    }

    if (sizeFile != nullptr)
    {
        const auto width = readSizeAttribute (*sizeFile, "width", baseWidth);
        const auto height = readSizeAttribute (*sizeFile, "height", baseHeight);

        // No digits, zero or a negative number is no size at all: as if there were no file.
        if (width > 0 && height > 0)
        {
            openAt (width, height);
            return;
        }
    }

    setSize (baseWidth, baseHeight);
}

void PloverAudioProcessorEditor::openAt (int width, int height)
{
    // A damaged file or project must not open a window larger than the design or
    // too small to use; the scale follows the size actually applied.
    const auto size = sizeWithinLimits (width, height);
    applyScale ((double) ((float) size.x / (float) baseWidth));
    setSize (size.x, size.y);
}
