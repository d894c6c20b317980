#include "StateTestSupport.h"

using fulcra::XmlSafetyCheck;
using state_testing::TestProcessor;

namespace
{
    juce::String repeated (const char* text, int times)
    {
        return juce::String::repeatedString (text, times);
    }

    struct CheckCase
    {
        const char* name;
        juce::String text;
        bool safe;
    };

    void expectVerdicts (std::initializer_list<CheckCase> cases)
    {
        for (const auto& c : cases)
            EXPECT_EQ (XmlSafetyCheck::isSafeToParse (c.text), c.safe) << c.name;
    }
}

TEST (XmlSafetyCheck, RefusesReferencesThatCostTheParserAPassPerReference)
{
    constexpr auto referencesAtTheBound = 32768; // "&lt;" is 4 bytes: 32768 * 131072 = 2^32

    expectVerdicts ({
        { "no ; after it, in character data", "<S><a>" + repeated ("&a", 1000) + "</a></S>", false },
        { "no ; after it, in a value", "<S a=\"x &amp y\"/>", false },
        { "; beyond the name bound", "<S a=\"&" + repeated ("n", XmlSafetyCheck::maxReferenceNameLength + 1) + ";\"/>", false },
        { "; at the name bound", "<S a=\"&" + repeated ("n", XmlSafetyCheck::maxReferenceNameLength) + ";\"/>", true },
        { "the writer's references", "<S a=\"&amp;&lt;&gt;&quot;&apos;&#10;&#x9;\">&amp;&lt;</S>", true },
        { "copying at the bound", "<S a=\"" + repeated ("&lt;", referencesAtTheBound) + "\"/>", true },
        { "copying beyond the bound", "<S a=\"" + repeated ("&lt;", referencesAtTheBound + 1) + "\"/>", false },
        { "copying summed over values", "<S a=\"" + repeated ("&lt;", referencesAtTheBound) + "\" b=\"&lt;\"/>", false },
        { "long values without references", "<S a=\"" + repeated ("x", 4 * 1024 * 1024) + "\"/>", true },
        { "references in character data", "<S>" + repeated ("&lt;", 2 * referencesAtTheBound) + "</S>", true },
    });
}

TEST (XmlSafetyCheck, BoundsTheNamesThatThePoolTakes)
{
    constexpr auto bound = XmlSafetyCheck::maxNames; // the outer element's own name counts too

    expectVerdicts ({
        { "elements at the bound", "<S>" + repeated ("<a/>", bound - 1) + "</S>", true },
        { "elements beyond the bound", "<S>" + repeated ("<a/>", bound) + "</S>", false },
        { "attributes at the bound", "<S" + repeated (" a=\"\"", bound - 1) + "/>", true },
        { "attributes beyond the bound", "<S" + repeated (" a=\"\"", bound) + "/>", false },
        { "names after the element are never read", "<S/>" + repeated ("<a/>", bound), true },
    });
}

TEST (XmlSafetyCheck, RefusesInstructionsInsideTheOuterElementOnly)
{
    expectVerdicts ({
        { "in the content", "<S><?pi?>text</S>", false },
        { "in a nested element", "<S><a><b/><?pi?> text</a></S>", false },
        { "in the start tag", "<S <?pi?> a=\"1\"/>", false },
        { "before the element", "<?xml version=\"1.0\"?><?pi?> <S a=\"1\"/>", true },
        { "after the element", "<S a=\"1\"/><?pi?>text", true },
        { "inside a value", "<S a=\"<?pi?>\">text</S>", true },
    });
}

TEST (XmlSafetyCheck, PassesWhateverTextTheWriterEscapes)
{
    // Every character the writer escapes, control characters, and text beyond ASCII.
    juce::String awkward;

    for (juce::juce_wchar c = 1; c < 0x300; ++c)
        awkward += juce::String::charToString (c);

    awkward += juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac \xf0\x9f\x8e\xb9"));

    TestProcessor processor;
    processor.state.presetName = awkward;
    processor.state.bankName = "&amp; <b>\"x\"</b> '&#10;'";
    processor.state.addStringParameter ("Notes", awkward + awkward);

    const auto text = state_testing::stateText (processor.state);
    EXPECT_TRUE (XmlSafetyCheck::isSafeToParseAsWholeElement (text));

    const auto element = juce::parseXML (text);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("preset"), awkward);
}
