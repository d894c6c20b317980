namespace fulcra
{

juce::Image SkinImageLoader::load (const juce::File& imageFile)
{
    {
        juce::FileInputStream stream (imageFile);

        if (! stream.openedOk() || ! hasAcceptableHeader (stream))
            return {};
    }

    return juce::ImageCache::getFromFile (imageFile);
}

bool SkinImageLoader::hasAcceptableHeader (juce::InputStream& stream)
{
    // The signature, then the first chunk, which must be the 13-byte image
    // header "IHDR" that opens with the width and height, both big-endian.
    static constexpr juce::uint8 signature[] { 137, 80, 78, 71, 13, 10, 26, 10 };
    constexpr int signatureSize = (int) sizeof (signature);
    constexpr juce::uint32 imageHeaderLength = 13;
    constexpr int bytesToRead = signatureSize + 16;

    juce::uint8 bytes[bytesToRead];

    if (stream.read (bytes, bytesToRead) != bytesToRead)
        return false;

    const auto* chunk = bytes + signatureSize;

    return std::memcmp (bytes, signature, (size_t) signatureSize) == 0
        && juce::ByteOrder::bigEndianInt (chunk) == imageHeaderLength
        && std::memcmp (chunk + 4, "IHDR", 4) == 0
        && isAcceptableSize (juce::ByteOrder::bigEndianInt (chunk + 8), juce::ByteOrder::bigEndianInt (chunk + 12));
}

bool SkinImageLoader::isAcceptableSize (juce::uint32 width, juce::uint32 height)
{
    return width > 0 && height > 0
        && width <= maxSide && height <= maxSide
        && (juce::int64) width * (juce::int64) height <= maxPixels;
}

} // namespace fulcra
