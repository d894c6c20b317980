namespace fulcra
{

namespace
{
    // The buffer through which the framework itself reads image files.
    constexpr int imageReadBufferSize = 8192;
}

SkinImageLoader::SkinImageLoader (juce::int64 pixelBudget) noexcept
    : pixelsLeft (pixelBudget)
{
}

juce::Image SkinImageLoader::load (const juce::File& imageFile)
{
    // The key juce::ImageCache::getFromFile keeps a file's image under, so both share it.
    const auto cacheKey = imageFile.hashCode64();
    auto image = juce::ImageCache::getFromHashCode (cacheKey);

    if (image.isNull())
    {
        image = decodeIfItFits (imageFile);
        juce::ImageCache::addImageToCache (image, cacheKey);
    }

    return charge (image) ? image : juce::Image();
}

juce::Image SkinImageLoader::decodeIfItFits (const juce::File& imageFile) const
{
    // Decoded from the file whose header was checked: the path may name another by now.
    RegularFileInputStream file (imageFile);

    if (! file.openedOk())
        return {};

    juce::BufferedInputStream stream (file, imageReadBufferSize);
    const auto size = readDeclaredSize (stream);

    if (! size.has_value() || size->getNumPixels() > pixelsLeft || ! stream.setPosition (0))
        return {};

    return juce::ImageFileFormat::loadFrom (stream);
}

bool SkinImageLoader::charge (const juce::Image& image) noexcept
{
    if (! image.isValid())
        return false;

    const auto pixels = (juce::int64) image.getWidth() * (juce::int64) image.getHeight();

    if (pixels > pixelsLeft)
        return false;

    pixelsLeft -= pixels;
    return true;
}

std::optional<SkinImageLoader::DeclaredSize> SkinImageLoader::readDeclaredSize (juce::InputStream& stream)
{
    // The signature, then the first chunk, which must be the 13-byte image
    // header "IHDR" that opens with the width and height, both big-endian.
    static constexpr juce::uint8 signature[] { 137, 80, 78, 71, 13, 10, 26, 10 };
    constexpr int signatureSize = (int) sizeof (signature);
    constexpr juce::uint32 imageHeaderLength = 13;
    constexpr int bytesToRead = signatureSize + 16;
    constexpr juce::uint32 largestSide = 0x7fffffff; // a PNG's sides fit 31 bits

    juce::uint8 bytes[bytesToRead];

    if (stream.read (bytes, bytesToRead) != bytesToRead)
        return std::nullopt;

    const auto* chunk = bytes + signatureSize;
    const DeclaredSize size { juce::ByteOrder::bigEndianInt (chunk + 8), juce::ByteOrder::bigEndianInt (chunk + 12) };

    const auto isImageHeader = std::memcmp (bytes, signature, (size_t) signatureSize) == 0
                            && juce::ByteOrder::bigEndianInt (chunk) == imageHeaderLength
                            && std::memcmp (chunk + 4, "IHDR", 4) == 0;

    if (! isImageHeader || size.width == 0 || size.height == 0 || size.width > largestSide || size.height > largestSide)
        return std::nullopt;

    return size;
}

} // namespace fulcra
