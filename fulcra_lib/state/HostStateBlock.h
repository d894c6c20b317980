#pragma once

namespace fulcra
{

/** The envelope in which the host stores the state: the magic "VC2!", the text's
    length, the "PluginState" element as one line of UTF-8 XML without declaration,
    and one zero byte, all little-endian. Pure functions; any thread. */
class HostStateBlock
{
public:
    static constexpr juce::uint32 magic = 0x21324356;
    static constexpr int headerSize = 8;
    static constexpr int minimumSize = headerSize + 1;

    /** Replaces the block's contents with the envelope around the element's text. */
    static void write (const juce::XmlElement& element, juce::MemoryBlock& destination);

    /** The element held by a block, or nullptr when the block is rejected (too short,
        wrong magic, a length that is zero or negative) or its text gives no complete
        element.
        A length beyond the block cuts the text at the block's end; nothing outside
        the block is read. */
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    /** The text of a block, cut as read() cuts it; empty for a rejected block. */
    static juce::String extractText (const void* data, int sizeInBytes);

private:
    /** Invalid UTF-8 sequences become U+FFFD, so the parser never decodes past a byte it was given. */
    static std::string withValidUtf8 (const char* bytes, size_t numBytes);
};

} // namespace fulcra
