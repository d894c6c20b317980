namespace fulcra
{

TavoAudioProcessorEditor::TavoAudioProcessorEditor (TavoAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      ownerProcessor (&processorToUse)
{
}

TavoAudioProcessorEditor::~TavoAudioProcessorEditor()
{
    resizer.reset();
    content.reset();
}

//==============================================================================
void TavoAudioProcessorEditor::createResizer()
{
    resizer = std::make_unique<juce::ResizableCornerComponent> (this, this);
    addAndMakeVisible (*resizer);
    resizer->addMouseListener (this, false);
}

void TavoAudioProcessorEditor::setUpScaledResizing (int designWidth, int designHeight)
{
    constexpr int minimumSizeDivisor = 3;

    baseWidth = designWidth;
    baseHeight = designHeight;
    setFixedAspectRatio ((double) ((float) designWidth / (float) designHeight));
    setMaximumSize (designWidth, designHeight);
    setMinimumSize (designWidth / minimumSizeDivisor, designHeight / minimumSizeDivisor);
}

juce::Point<int> TavoAudioProcessorEditor::sizeWithinLimits (int width, int height)
{
    const auto withinLimits = width >= getMinimumWidth() && width <= getMaximumWidth()
                           && height >= getMinimumHeight() && height <= getMaximumHeight();

    if (withinLimits)
        return { width, height };

    const juce::Rectangle<int> designBounds (baseWidth, baseHeight);
    juce::Rectangle<int> bounds (width, height);
    checkBounds (bounds, designBounds, designBounds, false, false, true, true);
    return { bounds.getWidth(), bounds.getHeight() };
}

//==============================================================================
void TavoAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (resizer == nullptr || e.eventComponent != resizer.get())
        return;

    const auto width = resetToHalfSize ? baseWidth / 2 : baseWidth;
    const auto height = resetToHalfSize ? baseHeight / 2 : baseHeight;

    applyBoundsToComponent (*this, { 0, 0, width, height });
    resizeEnd();
}

void TavoAudioProcessorEditor::resized()
{
    if (content != nullptr)
        content->setBounds (0, 0, baseWidth, baseHeight);

    if (resizer != nullptr)
        resizer->setBounds (getWidth() - resizerSize, getHeight() - resizerSize, resizerSize, resizerSize);
}

void TavoAudioProcessorEditor::applyBoundsToComponent (juce::Component&, juce::Rectangle<int> bounds)
{
    setBounds (bounds);
    scale = (double) ((float) bounds.getWidth() / (float) baseWidth);
    ownerProcessor->state.properties.set (UI_SCALE_RATIO, scale);

    if (content != nullptr)
        content->setTransform (juce::AffineTransform::scale ((float) scale));
}

void TavoAudioProcessorEditor::resizeEnd()
{
    ownerProcessor->uiWidth = getWidth();
    ownerProcessor->uiHeight = getHeight();

    const auto file = getSizeFile();

    // The folders are the installer's: a missing one means no file, never a new folder.
    if (file != juce::File() && file.getParentDirectory().isDirectory())
        createSizeElement()->writeTo (file);
}

juce::File TavoAudioProcessorEditor::getSizeFile() const
{
    const auto& state = ownerProcessor->state;

    // An unset support folder would resolve against the file-system root.
    if (state.supportFolder == juce::File())
        return {};

    return state.supportFolder.getChildFile (state.productFolderName).getChildFile (sizeFileName);
}

std::unique_ptr<juce::XmlElement> TavoAudioProcessorEditor::readSizeFile() const
{
    // A FIFO, a device or a directory in its place counts as no file.
    RegularFileInputStream in (getSizeFile());

    if (! in.openedOk())
        return nullptr;

    // One byte past the bound tells a longer file, which is then never read through.
    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, maxSizeFileBytes + 1);

    if (data.getSize() > (size_t) maxSizeFileBytes)
        return nullptr;

    const auto text = juce::String::createStringFromData (data.getData(), (int) data.getSize());

    if (! XmlSafetyCheck::isSafeToParse (text))
        return nullptr;

    return juce::parseXML (text);
}

std::unique_ptr<juce::XmlElement> TavoAudioProcessorEditor::createSizeElement() const
{
    auto element = std::make_unique<juce::XmlElement> ("GUISize");

    if (sizeFileStoresScale)
    {
        element->setAttribute ("scale", StateText::twentyPlaces (scale));
    }
    else
    {
        element->setAttribute ("width", getWidth());
        element->setAttribute ("height", getHeight());
    }

    return element;
}

} // namespace fulcra
