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
    setUpScaledResizing (MainUI::designWidth, MainUI::designHeight);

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

bool PloverAudioProcessorEditor::isUsableSize (int width, int height)
{
    // A damaged file or project (zero, negative, non-numeric or absurdly large
    // sizes) would leave an unusable transform or a window no host can paint.
    return width > 0 && height > 0 && width <= largestUsableEdge && height <= largestUsableEdge;
}

void PloverAudioProcessorEditor::restoreFirstSize()
{
    // Precedence: the size this processor remembers, then the size file, then the design size.
    const auto sizeFile = readSizeFile();

    auto scaleForWidth = [this] (int width) { return (double) ((float) width / (float) baseWidth); };

    if (processorRef.uiWidth > 0)
    {
        // A restored state may carry a width alone; keep the window usable.
        const auto height = processorRef.uiHeight > 0 ? processorRef.uiHeight
                                                      : juce::roundToInt (processorRef.uiWidth / getFixedAspectRatio());

        if (isUsableSize (processorRef.uiWidth, height))
        {
            applyScale (scaleForWidth (processorRef.uiWidth));
            setSize (processorRef.uiWidth, height);
            return;
        }
    }

    if (sizeFile == nullptr)
    {
        setSize (baseWidth, baseHeight);
        return;
    }

    const auto readSize = [&sizeFile] (const char* name, int fallback)
    {
        return sizeFile->hasAttribute (name) ? std::atoi (sizeFile->getStringAttribute (name).toRawUTF8()) : fallback;
    };

    const auto width = readSize ("width", baseWidth);
    const auto height = readSize ("height", baseHeight);

    if (! isUsableSize (width, height))
    {
        setSize (baseWidth, baseHeight);
        return;
    }

    applyScale (scaleForWidth (width));
    setSize (width, height);
}
