namespace fulcra
{

namespace
{
    // The buffer through which the framework itself reads image files.
    constexpr int imageReadBufferSize = 8192;
}

juce::Image SkinImageLoader::load (const juce::File& imageFile)
{
    // The key juce::ImageCache::getFromFile keeps a file's image under, so both share it.
    const auto cacheKey = imageFile.hashCode64();
    auto image = juce::ImageCache::getFromHashCode (cacheKey);

    if (image.isNull())
    {
        image = decode (imageFile);
        juce::ImageCache::addImageToCache (image, cacheKey);
    }

    return image;
}

juce::Image SkinImageLoader::decode (const juce::File& imageFile)
{
    // Decoded from the file whose header was checked: the path may name another by now.
    RegularFileInputStream file (imageFile);

    if (! file.openedOk())
        return {};

    juce::BufferedInputStream stream (file, imageReadBufferSize);

    if (! hasAcceptableHeader (stream) || ! stream.setPosition (0))
        return {};

    return juce::ImageFileFormat::loadFrom (stream);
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
