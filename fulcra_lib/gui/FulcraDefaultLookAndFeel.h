#pragma once

namespace fulcra
{

/** The library's look-and-feel: LookAndFeel_V4 with its colour table reset to
    one accent colour. Used on the message thread only. */
class FulcraDefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The library's own colour ids, in the framework's colour-id space. */
    enum ColourIds
    {
        colour1Id = 54637, // accent colour
        colour2Id = 54638  // second accent colour
    };

    FulcraDefaultLookAndFeel();
    ~FulcraDefaultLookAndFeel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FulcraDefaultLookAndFeel)
};

} // namespace fulcra
