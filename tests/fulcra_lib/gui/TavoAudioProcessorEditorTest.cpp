#include "GuiTestSupport.h"

using testing_helpers::makeMouseEvent;

namespace
{
    constexpr int designWidth = 1252;
    constexpr int designHeight = 870;

    /** Set up the way the product's editor sets up the base. */
    class ProductLikeEditor : public fulcra::TavoAudioProcessorEditor
    {
    public:
        explicit ProductLikeEditor (fulcra::TavoAudioProcessor& p)
            : fulcra::TavoAudioProcessorEditor (p)
        {
            content = std::make_unique<juce::Component>();
            addAndMakeVisible (*content);
            createResizer();
            sizeFileStoresScale = false;
            setUpScaledResizing (designWidth, designHeight);
            resetToHalfSize = true;
            setSize (designWidth, designHeight);
        }
    };

    class EditorBaseTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            processor.state.supportFolder = temp.folder;
            processor.state.productFolderName = "Tardigo";
            productFolder().createDirectory();
            editor = std::make_unique<ProductLikeEditor> (processor);
        }

        void TearDown() override { editor.reset(); }

        juce::File productFolder() const { return temp.folder.getChildFile ("Tardigo"); }
        juce::File sizeFile() const { return productFolder().getChildFile ("GUISize.txt"); }

        void dragResizerBy (int dx, int dy)
        {
            juce::Component& handle = *editor->resizer;
            const juce::Point<float> start (10.0f, 10.0f);
            const auto end = start + juce::Point<float> ((float) dx, (float) dy);

            handle.mouseDown (makeMouseEvent (handle, start, juce::ModifierKeys::leftButtonModifier, start));
            handle.mouseDrag (makeMouseEvent (handle, end, juce::ModifierKeys::leftButtonModifier, start));
            handle.mouseUp (makeMouseEvent (handle, end, juce::ModifierKeys(), start));
        }

        void doubleClickOn (juce::Component& c)
        {
            editor->mouseDoubleClick (makeMouseEvent (c, { 5.0f, 5.0f }, juce::ModifierKeys::leftButtonModifier,
                                                      { 5.0f, 5.0f }, 2));
        }

        gui_test_support::ScopedTempFolder temp;
        testing_helpers::TestProcessor processor;
        std::unique_ptr<ProductLikeEditor> editor;
    };
}

TEST_F (EditorBaseTest, ProductSetUpFixesLimitsAndAspectRatio)
{
    EXPECT_EQ (editor->getMinimumWidth(), 417);
    EXPECT_EQ (editor->getMinimumHeight(), 290);
    EXPECT_EQ (editor->getMaximumWidth(), 1252);
    EXPECT_EQ (editor->getMaximumHeight(), 870);
    EXPECT_EQ (editor->getFixedAspectRatio(), (double) (1252.0f / 870.0f));
    EXPECT_NEAR (editor->getFixedAspectRatio(), 1.4390805, 1.0e-7);
    EXPECT_EQ (editor->baseWidth, 1252);
    EXPECT_EQ (editor->baseHeight, 870);
}

TEST_F (EditorBaseTest, LayoutPutsContentAtBaseSizeAndHandleInTheCorner)
{
    editor->applyBoundsToComponent (*editor, { 0, 0, 939, 652 });

    EXPECT_EQ (editor->content->getBounds(), juce::Rectangle<int> (0, 0, 1252, 870));
    EXPECT_EQ (editor->resizer->getBounds(), juce::Rectangle<int> (919, 632, 20, 20));
}

TEST_F (EditorBaseTest, DraggingTheHandleStaysWithinTheLimits)
{
    struct Case { int dx, dy; };

    for (auto c : { Case { 2000, 2000 }, Case { -5000, -5000 }, Case { -300, -100 } })
    {
        editor->setSize (designWidth, designHeight);
        dragResizerBy (c.dx, c.dy);

        const auto w = editor->getWidth();
        const auto h = editor->getHeight();
        EXPECT_GE (w, 417) << c.dx;
        EXPECT_GE (h, 290) << c.dx;
        EXPECT_LE (w, 1252) << c.dx;
        EXPECT_LE (h, 870) << c.dx;
        EXPECT_NEAR ((double) w / (double) h, 1.4390805, 0.01) << c.dx;
        EXPECT_EQ (editor->scale, (double) ((float) w / 1252.0f)) << c.dx;
        EXPECT_EQ (processor.uiWidth, w) << c.dx;
        EXPECT_EQ (processor.uiHeight, h) << c.dx;
    }

    editor->setSize (designWidth, designHeight);
    dragResizerBy (2000, 2000);
    EXPECT_EQ (editor->getBounds().getWidth(), 1252);
    EXPECT_EQ (editor->getBounds().getHeight(), 870);
}

TEST_F (EditorBaseTest, ScaleFollowsTheWidthAndIsStoredAsUiRatio)
{
    editor->applyBoundsToComponent (*editor, { 0, 0, 939, 652 });

    EXPECT_EQ (editor->scale, 0.75);
    EXPECT_EQ ((double) processor.state.properties[fulcra::UI_SCALE_RATIO], 0.75);
    EXPECT_TRUE (processor.state.properties[fulcra::UI_SCALE_RATIO].isDouble());
    EXPECT_EQ (editor->content->getTransform(), juce::AffineTransform::scale (0.75f));
}

TEST_F (EditorBaseTest, DoubleClickOnTheHandleResetsToHalfSizeAndWritesTheSizeFile)
{
    doubleClickOn (*editor->resizer);

    EXPECT_EQ (editor->getWidth(), 626);
    EXPECT_EQ (editor->getHeight(), 435);
    EXPECT_EQ (editor->scale, 0.5);
    EXPECT_EQ (processor.uiWidth, 626);
    EXPECT_EQ (processor.uiHeight, 435);

    ASSERT_TRUE (sizeFile().existsAsFile());
    EXPECT_EQ (sizeFile().loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GUISize width=\"626\" height=\"435\"/>\r\n");

    auto xml = juce::XmlDocument::parse (sizeFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("width"), 626);
    EXPECT_EQ (xml->getIntAttribute ("height"), 435);
    EXPECT_FALSE (xml->hasAttribute ("scale"));
}

TEST_F (EditorBaseTest, DoubleClickElsewhereChangesNothing)
{
    doubleClickOn (*editor);
    doubleClickOn (*editor->content);

    EXPECT_EQ (editor->getWidth(), 1252);
    EXPECT_EQ (processor.uiWidth, 0);
    EXPECT_FALSE (sizeFile().exists());
}

TEST_F (EditorBaseTest, ScaleFormStoresOnlyTheScale)
{
    struct Case { int width; const char* text; };

    editor->sizeFileStoresScale = true;

    for (auto c : { Case { 626, "0.5" }, Case { 1252, "1.0" }, Case { 939, "0.75" } })
    {
        editor->applyBoundsToComponent (*editor, { 0, 0, c.width, c.width * 870 / 1252 });
        editor->resizeEnd();

        EXPECT_EQ (sizeFile().loadFileAsString(),
                   juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<GUISize scale=\"")
                       + c.text + "\"/>\r\n");
    }
}

TEST_F (EditorBaseTest, MissingProductFolderLeavesNoFileBehind)
{
    productFolder().deleteRecursively();

    doubleClickOn (*editor->resizer);

    EXPECT_EQ (processor.uiWidth, 626);
    EXPECT_FALSE (productFolder().exists());
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (EditorBaseTest, MissingSupportFolderLeavesNoFileBehind)
{
    processor.state.supportFolder = temp.folder.getChildFile ("absent");

    doubleClickOn (*editor->resizer);

    EXPECT_EQ (processor.uiWidth, 626);
    EXPECT_FALSE (temp.folder.getChildFile ("absent").exists());
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}

TEST_F (EditorBaseTest, RewritingReplacesThePreviousFileWithoutTemporaries)
{
    doubleClickOn (*editor->resizer);
    editor->applyBoundsToComponent (*editor, { 0, 0, 939, 652 });
    editor->resizeEnd();

    EXPECT_TRUE (sizeFile().loadFileAsString().contains ("width=\"939\" height=\"652\""));
    EXPECT_EQ (productFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (EditorBaseDefaults, BaseConstructorValues)
{
    testing_helpers::TestProcessor processor;
    fulcra::TavoAudioProcessorEditor editor (processor);

    EXPECT_FALSE (editor.sizeFileStoresScale);
    EXPECT_EQ (editor.content, nullptr);
    EXPECT_EQ (editor.ownerProcessor, &processor);
    EXPECT_EQ (editor.baseWidth, 400);
    EXPECT_EQ (editor.baseHeight, 200);
    EXPECT_EQ (editor.scale, 0.5);
    EXPECT_FALSE (editor.resetToHalfSize);
    EXPECT_EQ (editor.resizer, nullptr);
}
