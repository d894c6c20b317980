namespace fulcra
{

namespace host_state_block_detail
{
    constexpr int lengthOffset = 4;
    const char* const replacementCharacter = "\xef\xbf\xbd";

    /** Length of the valid UTF-8 sequence at p (at most `available` bytes), or 0. */
    size_t validSequenceLength (const unsigned char* p, size_t available) noexcept
    {
        const auto lead = p[0];

        if (lead < 0x80)
            return 1;

        size_t length = 0;
        unsigned char lowestSecond = 0x80, highestSecond = 0xbf;

        if (lead >= 0xc2 && lead <= 0xdf)      length = 2;
        else if (lead == 0xe0)                 { length = 3; lowestSecond = 0xa0; }
        else if (lead == 0xed)                 { length = 3; highestSecond = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) length = 3;
        else if (lead == 0xf0)                 { length = 4; lowestSecond = 0x90; }
        else if (lead == 0xf4)                 { length = 4; highestSecond = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
        else                                   return 0;

        if (available < length || p[1] < lowestSecond || p[1] > highestSecond)
            return 0;

        for (size_t i = 2; i < length; ++i)
            if ((p[i] & 0xc0) != 0x80)
                return 0;

        return length;
    }
}

void HostStateBlock::write (const juce::XmlElement& element, juce::MemoryBlock& destination)
{
    {
        juce::MemoryOutputStream out (destination, false);
        out.writeInt ((int) magic);
        out.writeInt (0);
        element.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
        out.writeByte (0);
    }

    const auto textLength = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (destination.getSize() - (size_t) minimumSize));
    std::memcpy (juce::addBytesToPointer (destination.getData(), host_state_block_detail::lengthOffset),
                 &textLength, sizeof (textLength));
}

juce::String HostStateBlock::extractText (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < minimumSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return {};

    const auto storedLength = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + host_state_block_detail::lengthOffset);

    if (storedLength <= 0)
        return {};

    const auto available = (size_t) juce::jmin (sizeInBytes - headerSize, storedLength);
    const auto* text = bytes + headerSize;

    // The zero byte is looked for only as far as the bound, so a huge block is refused
    // without being read through, let alone copied.
    const auto searched = juce::jmin (available, (size_t) maxTextBytes + 1);
    const auto* firstZero = static_cast<const char*> (std::memchr (text, 0, searched));
    const auto textLength = firstZero != nullptr ? (size_t) (firstZero - text) : searched;

    if (textLength > (size_t) maxTextBytes)
        return {};

    // Each invalid byte becomes three, so the bound applies again to what is parsed.
    const auto valid = withValidUtf8 (text, textLength, (size_t) maxTextBytes);

    if (valid.size() > (size_t) maxTextBytes)
        return {};

    return juce::String (juce::CharPointer_UTF8 (valid.c_str()));
}

std::unique_ptr<juce::XmlElement> HostStateBlock::read (const void* data, int sizeInBytes)
{
    const auto text = extractText (data, sizeInBytes);

    if (! XmlSafetyCheck::isSafeToParseAsWholeElement (text))
        return nullptr;

    return juce::parseXML (text);
}

std::string HostStateBlock::withValidUtf8 (const char* bytes, size_t numBytes, size_t maxResultBytes)
{
    std::string result;
    result.reserve (numBytes);
    const auto* p = reinterpret_cast<const unsigned char*> (bytes);

    for (size_t i = 0; i < numBytes && result.size() <= maxResultBytes;)
    {
        // Valid sequences are copied a run at a time.
        auto runEnd = i;

        while (runEnd < numBytes)
        {
            const auto length = host_state_block_detail::validSequenceLength (p + runEnd, numBytes - runEnd);

            if (length == 0)
                break;

            runEnd += length;
        }

        result.append (bytes + i, runEnd - i);
        i = runEnd;

        if (i < numBytes)
        {
            result += host_state_block_detail::replacementCharacter;
            ++i;
        }
    }

    return result;
}

} // namespace fulcra
