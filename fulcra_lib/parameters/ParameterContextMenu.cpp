namespace fulcra
{

// The parameter's context menu: built, shown modally and acted on inside one
// mouse press on the message thread.
void TavoAudioParameter::showPopupMenu (const juce::MouseEvent&)
{
}

} // namespace fulcra
