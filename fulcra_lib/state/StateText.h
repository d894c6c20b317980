#pragma once

namespace fulcra
{

/** The number texts of the state XML and the lenient readers that take them back.

    Every text uses "." as its decimal point whatever the C or C++ locale of the
    process, since a project saved on one machine is opened on another. All
    operations are pure functions and may be called on any thread. */
class StateText
{
public:
    /** Fixed notation with 20 places, trailing zeros dropped but one place kept: 0.7f gives "0.69999998807907104492". */
    static juce::String twentyPlaces (double value);

    /** printf's "%g" with six significant digits: 1234567 gives "1.23457e+06", 0.00001 gives "1e-05". */
    static juce::String shortFloat (double value);

    /** Rounded to five places, trailing zeros dropped but one place kept: 0.123456 gives "0.12346", 2 gives "2.0". */
    static juce::String fivePlaces (double value);

    /** Decimal digits with a leading "-" for negatives. */
    static juce::String integer (int value);

    /** Truncates toward zero as a cast to int would, but saturates out-of-range
        values and gives 0 for NaN instead of undefined behaviour. */
    static int truncateToInteger (double value);

    /** "1" or "0". */
    static juce::String boolean (bool value);

    /** atoi's rule: leading white space, an optional sign, then digits up to the
        first other character; 0 without digits. Out-of-range values saturate. */
    static int readInteger (const juce::String& text);

    /** juce::String::getDoubleValue: as much of a number as the text starts with, else 0. */
    static double readDouble (const juce::String& text);

    /** The items of a comma-separated list, as juce::StringArray::fromTokens (text, ",", "")
        splits it, but at most maxItems of them, so a huge stored list costs no more
        than the caller is prepared to keep. An empty text has no items. */
    static juce::StringArray splitList (const juce::String& text, int maxItems);

    /** Joins items with "," and no spaces. */
    static juce::String joinList (const juce::StringArray& items);

private:
    static juce::String nonFiniteText (double value);
};

} // namespace fulcra
