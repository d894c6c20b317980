#include "HostFixture.h"
#include "TestHelpers.h"

using namespace host_testing;

namespace
{
    struct Setting
    {
        const char* name;
        float value;
    };

    // Off, 30 % dry / 70 % wet, "1 Bar": none of them the default.
    const Setting settings[] = { { "Tardigo", 0.0f }, { "Dry/Wet", 0.7f }, { "Loop Time", 0.25f } };

    void applySettings (juce::AudioPluginInstance& plugin)
    {
        for (const auto& setting : settings)
        {
            auto* parameter = findParameterNamed (plugin, setting.name);
            ASSERT_NE (parameter, nullptr) << setting.name;
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (setting.value);
            parameter->endChangeGesture();
        }

        pumpMessages();
    }

    juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    }
}

TEST (StateInHost, ASavedProjectRestoresEveryParameterInANewInstance)
{
    auto original = loadPlugin();
    ASSERT_NE (original, nullptr);
    applySettings (*original);
    const auto saved = saveState (*original);
    ASSERT_GT (saved.getSize(), 0u);

    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages();

    for (const auto& setting : settings)
    {
        auto* parameter = findParameterNamed (*restored, setting.name);
        ASSERT_NE (parameter, nullptr) << setting.name;
        EXPECT_NEAR (parameter->getValue(), setting.value, 1.0e-6f) << setting.name;
    }

    EXPECT_EQ (findParameterNamed (*restored, "Dry/Wet")->getCurrentValueAsText(), "30/70");
    EXPECT_EQ (findParameterNamed (*restored, "Loop Time")->getCurrentValueAsText(), "1 Bar");
}

TEST (StateInHost, ARestoredInstanceSavesTheSameState)
{
    auto original = loadPlugin();
    ASSERT_NE (original, nullptr);
    applySettings (*original);
    const auto saved = saveState (*original);

    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages();

    EXPECT_EQ (saveState (*restored), saved);
}

TEST (StateInHost, ADamagedProjectKeepsEveryParameterInRange)
{
    auto original = loadPlugin();
    ASSERT_NE (original, nullptr);
    applySettings (*original);
    auto damaged = saveState (*original);

    // Wreck the middle of the stored bytes, as a damaged project file would.
    for (size_t i = damaged.getSize() / 3; i < damaged.getSize() / 2; ++i)
        damaged[i] = (char) 0xff;

    auto restored = loadPlugin();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (damaged.getData(), (int) damaged.getSize());
    pumpMessages();

    for (auto* parameter : restored->getParameters())
    {
        const auto value = parameter->getValue();
        EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << parameter->getName (100);
    }
}

namespace
{
    std::unique_ptr<juce::XmlElement> hostStateOf (juce::AudioPluginInstance& plugin)
    {
        const auto block = saveState (plugin);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }
}

// A project reopened in a new session opens the editor at the size it was saved with.
TEST (StateInHost, TheEditorSizeTravelsWithTheProject)
{
    if (! testing_helpers::hasDisplay())
        GTEST_SKIP() << "no display to open the editor on";

    auto original = loadPlugin();
    ASSERT_NE (original, nullptr);

    // A project saved after the editor was resized to 800 x 556.
    auto project = hostStateOf (*original);
    ASSERT_NE (project, nullptr);
    auto pluginState = readPluginStateElement (*project);
    ASSERT_NE (pluginState, nullptr);
    EXPECT_FALSE (pluginState->hasAttribute ("UIWidth"));
    pluginState->setAttribute ("UIWidth", "800");
    pluginState->setAttribute ("UIHeight", "556");
    writePluginStateElement (*project, *pluginState);

    juce::MemoryBlock projectBlock;
    juce::AudioProcessor::copyXmlToBinary (*project, projectBlock);
    original->setStateInformation (projectBlock.getData(), (int) projectBlock.getSize());

    // Saved again, the project still carries the size, once.
    const auto resaved = saveState (*original);
    const auto resavedProject = juce::AudioProcessor::getXmlFromBinary (resaved.getData(), (int) resaved.getSize());
    ASSERT_NE (resavedProject, nullptr);
    auto resavedState = readPluginStateElement (*resavedProject);
    ASSERT_NE (resavedState, nullptr);
    EXPECT_EQ (resavedState->getStringAttribute ("UIWidth"), "800");
    EXPECT_EQ (resavedState->getStringAttribute ("UIHeight"), "556");

    auto reopened = loadPlugin();
    ASSERT_NE (reopened, nullptr);
    reopened->setStateInformation (resaved.getData(), (int) resaved.getSize());

    std::unique_ptr<juce::AudioProcessorEditor> editor (reopened->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    {
        X11Probe x11;
        EditorHolder window (*editor);
        ASSERT_TRUE (waitUntilEditorIsShowing (window, *editor, x11));
        EXPECT_EQ (editor->getWidth(), 800);
        EXPECT_EQ (editor->getHeight(), 556);
    }

    editor.reset();
    EXPECT_TRUE (waitUntilMessagesAreDelivered());
}
