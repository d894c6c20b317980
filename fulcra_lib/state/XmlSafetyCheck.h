#pragma once

namespace fulcra
{

/** Decides whether a stored XML text may be handed to juce::XmlDocument.

    The toolkit's parser recurses once per nesting level, reads past the end of its
    text for a few malformed inputs, loops forever on others, and takes time that
    grows with the square of the text for some hostile ones, so a damaged or hostile
    host block or size file could crash or stall the host. A text this library
    writes nests two levels deep, uses none of the refused constructs and stays far
    inside every bound below, so every such text passes. Pure; any thread. */
class XmlSafetyCheck
{
public:
    /** Nesting deeper than this is refused: far above the state format's two levels,
        far below what exhausts a host thread's stack. */
    static constexpr int maxNestingDepth = 256;

    /** Element and attribute names in the outer element. The parser pools every
        name, and adding a new one to the pool costs time that grows with the pool,
        so a text of hundreds of thousands of distinct names takes minutes. A state
        carries a few per registered record (this product: about a dozen); 65536 of
        them cost the pool a fraction of a second. */
    static constexpr int maxNames = 65536;

    /** The parser's copying for character references in attribute values, counted
        as references times the value's length in bytes: the parser copies the value
        read so far once per reference. A value of 128 KiB may consist of references
        alone, and the worst text within the bound parses in about a quarter of a
        second; an 8 MiB value full of them (minutes of copying) is refused. The
        writer escapes only the few "&", "<", ">" and quote characters of texts such
        as preset names. */
    static constexpr juce::int64 maxReferenceCopying = (juce::int64) 1 << 32;

    /** A named reference ("&amp;") whose ";" is further away than this is refused:
        the parser looks for the ";" through the rest of the text, once per "&" in
        character data, and the longest name the writer uses has four letters. */
    static constexpr int maxReferenceNameLength = 32;

    /** False for a document type declaration (its entities can expand recursively),
        an entity reference starting with "<" (parsed as markup), a text ending
        inside a hexadecimal character reference (read past the end), and, inside
        the outer element as the parser reads it: a processing instruction (the
        parser can loop forever on one followed by text), nesting deeper than
        maxNestingDepth, more than maxNames names, more reference copying than
        maxReferenceCopying, or a named reference without a ";" within
        maxReferenceNameLength characters. */
    static bool isSafeToParse (const juce::String& text);

    /** isSafeToParse, and the parser finishes the outer element on its own "/>" or on
        the ">" of its end tag. For a text cut inside the outer element the parser
        returns the part it read as if it were whole; what follows the outer element
        (white space, comments, stray bytes) the parser never reads. */
    static bool isSafeToParseAsWholeElement (const juce::String& text);
};

} // namespace fulcra
