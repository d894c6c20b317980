#pragma once

namespace fulcra
{

class TavoAudioProcessor;

/** Editor base for a user interface drawn at one design size and shown scaled by
    the editor's width. The editor is its own bounds constrainer: a corner handle
    resizes it within the limits, and the size reached is remembered in the
    processor and in the size file "GUISize.txt" under support folder / product
    folder. Message thread only. */
class TavoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 public juce::ComponentBoundsConstrainer
{
public:
    explicit TavoAudioProcessorEditor (TavoAudioProcessor& processor);
    ~TavoAudioProcessorEditor() override;

    /** A double-click on the corner handle resets the size to the base size, or
        half of it when resetToHalfSize is set. */
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void resized() override;
    /** Called while the handle is dragged: the editor takes the bounds and scales
        its content by width / base width. */
    void applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds) override;
    /** Remembers the size in the processor and writes the size file. A failed
        write leaves the previous file as it was and is not reported. */
    void resizeEnd() override;

    /** The size file of this editor's processor; empty when there is no support folder. */
    juce::File getSizeFile() const;

    /** The size file's root element, or nullptr when the file is missing or is not a
        regular file (RegularFileInputStream), is longer than maxSizeFileBytes, or is
        not safe to parse (XmlSafetyCheck) or malformed. */
    std::unique_ptr<juce::XmlElement> readSizeFile() const;

    static constexpr const char* sizeFileName = "GUISize.txt";

    /** The editor writes about a hundred bytes (declaration and one empty element);
        the rest leaves room for a hand-edited file with comments or white space. */
    static constexpr int maxSizeFileBytes = 4096;
    static constexpr int resizerSize = 20;

    bool sizeFileStoresScale = false;
    std::unique_ptr<juce::Component> content;
    TavoAudioProcessor* ownerProcessor = nullptr;
    int baseWidth = 400;
    int baseHeight = 200;
    double scale = 0.5;
    bool resetToHalfSize = false;
    std::unique_ptr<juce::ResizableCornerComponent> resizer;

protected:
    /** Creates the corner handle with this editor as its constrainer and as the
        listener of the handle's own mouse events. */
    void createResizer();
    /** Base size, fixed aspect ratio (computed in single precision), maximum size =
        base size, minimum size = a third of it. */
    void setUpScaledResizing (int designWidth, int designHeight);

    /** A stored size brought inside the limits: one within the minimum and maximum
        size is kept as it is, also off the fixed aspect ratio; any other becomes what
        the constrainer makes of it when the corner handle drags the design size to
        it: each side limited to the minimum and maximum, then the side that is short
        for the ratio lengthened to match the other (or shortened where that would
        pass a limit), so 2000 x 1390 gives 1252 x 870 and 1 x 1 gives 417 x 290 for
        a 1252 x 870 design. */
    juce::Point<int> sizeWithinLimits (int width, int height);

private:
    std::unique_ptr<juce::XmlElement> createSizeElement() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TavoAudioProcessorEditor)
};

} // namespace fulcra
