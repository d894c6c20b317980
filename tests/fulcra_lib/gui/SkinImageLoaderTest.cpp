#include "GuiTestSupport.h"
#include "PngTestFiles.h"
#include "SpecialFiles.h"

using fulcra::SkinImageLoader;
using gui_test_support::ScopedTempFolder;

namespace
{
    /** The signature and the image header alone, declaring the given size. */
    juce::MemoryBlock pngHeader (juce::uint32 width, juce::uint32 height, const char* chunkType = "IHDR",
                                 juce::uint32 declaredLength = 13)
    {
        juce::MemoryOutputStream data;
        data.writeIntBigEndian ((int) width);
        data.writeIntBigEndian ((int) height);
        const juce::uint8 depthTypeCompressionFilterInterlace[] { 8, 6, 0, 0, 0 };
        data.write (depthTypeCompressionFilterInterlace, sizeof (depthTypeCompressionFilterInterlace));

        juce::MemoryOutputStream png;
        png_test_files::writeSignature (png);
        png_test_files::writeChunk (png, chunkType, data.getMemoryBlock());
        auto block = png.getMemoryBlock();
        const juce::uint8 length[] { (juce::uint8) (declaredLength >> 24), (juce::uint8) (declaredLength >> 16),
                                     (juce::uint8) (declaredLength >> 8), (juce::uint8) declaredLength };
        block.copyFrom (length, 8, sizeof (length));
        return block;
    }

    bool headerIsAccepted (const juce::MemoryBlock& bytes)
    {
        juce::MemoryInputStream stream (bytes, false);
        return SkinImageLoader::hasAcceptableHeader (stream);
    }

    class SkinImageLoaderTest : public ::testing::Test
    {
    protected:
        // The cache keys images by path: a clean cache keeps earlier tests out.
        void SetUp() override { juce::ImageCache::releaseUnusedImages(); }
        void TearDown() override { juce::ImageCache::releaseUnusedImages(); }

        ScopedTempFolder temp;
        const juce::File file = temp.folder.getChildFile ("image.png");
    };

    class BadSkinFileTest : public SkinImageLoaderTest,
                            public ::testing::WithParamInterface<png_test_files::BadFile> {};

    class NotARegularSkinFileTest : public SkinImageLoaderTest,
                                    public ::testing::WithParamInterface<special_files::Kind> {};
}

TEST_P (BadSkinFileTest, LoadsAsAnEmptyImage)
{
    const auto content = GetParam().make();
    png_test_files::writeFile (file, content);

    // Which layer refuses the file: the header check in front of the decoder, or the decoder.
    EXPECT_EQ (headerIsAccepted (content), GetParam().headerLooksFine);

    const auto image = SkinImageLoader::load (file);
    EXPECT_FALSE (image.isValid()) << image.getWidth() << " x " << image.getHeight();
}

INSTANTIATE_TEST_SUITE_P (SkinImageLoader, BadSkinFileTest, ::testing::ValuesIn (png_test_files::badFiles()),
                          png_test_files::nameOf);

TEST_P (NotARegularSkinFileTest, LoadsAsAnEmptyImageWithoutWaiting)
{
    const special_files::SpecialFile special (GetParam(), file);
    ASSERT_TRUE (special.wasMade());

    const testing_helpers::HangWatchdog watchdog ("Loading a skin image that is no regular file");
    EXPECT_FALSE (SkinImageLoader::load (file).isValid());
}

INSTANTIATE_TEST_SUITE_P (EveryKind, NotARegularSkinFileTest, ::testing::ValuesIn (special_files::allKinds),
                          [] (const auto& info) { return std::string (special_files::nameOf (info.param)); });

TEST_F (SkinImageLoaderTest, AcceptsSizesUpToTheBoundsOfSideAndPixelCount)
{
    struct Case { juce::uint32 width, height; bool accepted; };

    const Case cases[] {
        { 1, 1, true },
        { 300, 38700, true },       // the skin's knob strip, its largest image
        { 1252, 870, true },        // the skin's background
        { 65536, 256, true },       // longest side and most pixels at once
        { 256, 65536, true },
        { 4096, 4096, true },
        { 65537, 1, false },
        { 1, 65537, false },
        { 4097, 4096, false },
        { 8000, 8000, false },
        { 100000, 1, false },
        { 0, 1, false },
        { 1, 0, false },
        { 0xffffffffu, 0xffffffffu, false }, // the product must not overflow
    };

    for (const auto& c : cases)
        EXPECT_EQ (headerIsAccepted (pngHeader (c.width, c.height)), c.accepted) << c.width << " x " << c.height;
}

TEST_F (SkinImageLoaderTest, RefusesAFileWhoseFirstChunkIsNotTheImageHeader)
{
    EXPECT_TRUE (headerIsAccepted (pngHeader (16, 16)));
    EXPECT_FALSE (headerIsAccepted (pngHeader (16, 16, "IDAT")));
    EXPECT_FALSE (headerIsAccepted (pngHeader (16, 16, "IHDR", 14)));
    EXPECT_FALSE (headerIsAccepted (pngHeader (16, 16, "IHDR", 0x8000000du)));
}

TEST_F (SkinImageLoaderTest, AMissingFileIsAnEmptyImage)
{
    EXPECT_FALSE (SkinImageLoader::load (file).isValid());
    EXPECT_FALSE (SkinImageLoader::load (temp.folder).isValid()) << "a folder is no image";
}

TEST_F (SkinImageLoaderTest, DecodesAValidPngOnceAndThenServesItFromTheCache)
{
    juce::Image picture (juce::Image::ARGB, 30, 20, true);
    picture.clear ({ 0, 0, 15, 20 }, juce::Colours::red);
    picture.clear ({ 15, 0, 15, 20 }, juce::Colours::blue);
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }

    const auto first = SkinImageLoader::load (file);
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getBounds(), picture.getBounds());
    EXPECT_EQ (first.getPixelAt (2, 10), juce::Colours::red);
    EXPECT_EQ (first.getPixelAt (27, 10), juce::Colours::blue);

    // The same pixel data, not a second decode of the file.
    EXPECT_EQ (SkinImageLoader::load (file), first);
    EXPECT_EQ (juce::ImageCache::getFromFile (file), first);
}

TEST_F (SkinImageLoaderTest, LoadsAGreyscaleImageThatOnlyClaimsLittleSpaceOnDisk)
{
    // The same tiny encoding as the refused 8000 x 8000 file, at a size a skin may have.
    png_test_files::writeFile (file, png_test_files::makeBlackPng (300, 4000));

    const auto image = SkinImageLoader::load (file);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 300);
    EXPECT_EQ (image.getHeight(), 4000);
    EXPECT_EQ (image.getPixelAt (150, 3999), juce::Colours::black);
}
