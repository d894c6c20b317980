#pragma once

namespace fulcra
{

/** Decides whether a stored state's XML text may be handed to juce::XmlDocument.

    The toolkit's parser recurses once per nesting level and reads past the end of
    its text for a few malformed inputs, so a damaged or hostile host block could
    crash the host. A state written by this library nests two levels deep and uses
    none of the rejected constructs, so every block it wrote passes. Pure; any thread. */
class XmlSafetyCheck
{
public:
    /** Nesting deeper than this is refused: far above the state format's two levels,
        far below what exhausts a host thread's stack. */
    static constexpr int maxNestingDepth = 256;

    /** False for a document type declaration (its entities can expand recursively),
        an entity reference starting with "<" (parsed as markup), a processing
        instruction after the outer element's start (the parser can loop forever on
        one followed by text), a text ending inside
        a hexadecimal character reference (read past the end), or nesting deeper than
        maxNestingDepth as the toolkit's parser would descend. */
    static bool isSafeToParse (const juce::String& text);

private:
    using Pointer = juce::String::CharPointerType;

    static bool hasUnsafeConstruct (const juce::String& text);
    static bool hasInstructionInsideElement (const juce::String& text);
    static bool endsInsideHexReference (const juce::String& text);
    static bool nestsTooDeep (const juce::String& text);

    /** Follows the toolkit parser's way through the text with a counter in place of recursion. */
    class DepthScanner
    {
    public:
        explicit DepthScanner (Pointer start) : input (start) {}
        /** True when the parser would descend deeper than maxNestingDepth. */
        bool descendsTooDeep();

    private:
        enum class TagResult { none, leaf, opened };

        void skipWhiteSpaceAndComments();
        juce::juce_wchar readNextChar();
        void skipQuotedString();
        void skipEntity();
        TagResult readStartTag();
        bool skipCharacterBlock();
        bool skipCData();

        Pointer input;
        bool outOfData = false;
    };
};

} // namespace fulcra
