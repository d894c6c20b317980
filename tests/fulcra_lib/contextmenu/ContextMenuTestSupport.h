#pragma once

#include <gtest/gtest.h>
#include <fulcra_lib/fulcra_lib.h>

#include "TestHelpers.h"
#include "TestProcessor.h"

#include <string>
#include <vector>

namespace context_menu_test_support
{

/** The test processor with one parameter, "cutoff". */
class MenuTestProcessor : public testing_helpers::TestProcessor
{
public:
    MenuTestProcessor()
    {
        state.addAudioParameter (new fulcra::TavoAudioParameter ("cutoff", "Cutoff", 0.5f, 1.0f, 0.0f));
    }

    fulcra::TavoAudioParameter& cutoff() { return *state.parameters.getFirst(); }
};

/** One line per entry, sub-menus indented under their title:
    "[Header]", "---", "Title >" and "id Text", with " (disabled)" and " (ticked)". */
inline std::vector<std::string> describe (const juce::PopupMenu& menu, const std::string& indent = {})
{
    std::vector<std::string> lines;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string line;

        if (item.isSeparator)
            line = "---";
        else if (item.isSectionHeader)
            line = "[" + item.text.toStdString() + "]";
        else if (item.subMenu != nullptr)
            line = item.text.toStdString() + " >";
        else
            line = std::to_string (item.itemID) + " " + item.text.toStdString();

        if (! item.isSeparator && ! item.isSectionHeader)
        {
            if (! item.isEnabled)
                line += " (disabled)";

            if (item.isTicked)
                line += " (ticked)";
        }

        lines.push_back (indent + line);

        if (item.subMenu != nullptr)
            for (auto& child : describe (*item.subMenu, indent + "  "))
                lines.push_back (child);
    }

    return lines;
}

/** A mouse event from the main mouse source on `component`, as a mouse listener gets it. */
inline juce::MouseEvent makeMouseEvent (juce::Component& component, juce::ModifierKeys mods, int numberOfClicks = 1)
{
    const juce::Point<float> position (5.0f, 5.0f);
    return testing_helpers::makeMouseEvent (component, position, mods, position, numberOfClicks);
}

const juce::ModifierKeys rightClick { juce::ModifierKeys::rightButtonModifier };
const juce::ModifierKeys ctrlLeftClick { juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier };
const juce::ModifierKeys leftClick { juce::ModifierKeys::leftButtonModifier };

/** Set on a clicked control, it sees every menu that the control's parameter
    opens (the menu takes the control's look-and-feel) and acts on it as soon as
    the menu's modal loop runs: it presses the given keys in it, or dismisses it.
    Acting from the first message of the loop, before any of the menu's own
    timers, keeps the result independent of which window holds the keyboard focus
    (JUCE closes a menu of a process that has lost it). */
class MenuDrivingLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void preparePopupMenuWindow (juce::Component& window) override
    {
        ++menusShown;

        juce::MessageManager::callAsync ([menu = juce::Component::SafePointer<juce::Component> (&window),
                                          keys = keysToPress]
        {
            for (const auto& key : keys)
                if (menu != nullptr)
                    menu->keyPressed (key);

            // A menu that is still open (nothing to press, or the keys chose nothing) closes here.
            juce::PopupMenu::dismissAllActiveMenus();
        });
    }

    std::vector<juce::KeyPress> keysToPress;
    int menusShown = 0;
};

/** Closes any menu still open after a time limit, so a menu that should not have
    opened ends the test instead of hanging it; disarmed when it goes out of scope. */
class ScopedMenuTimeout : private juce::Timer
{
public:
    ScopedMenuTimeout() { startTimer (limitMs); }
    ~ScopedMenuTimeout() override { stopTimer(); }

    bool expired = false;

private:
    void timerCallback() override
    {
        expired = true;
        stopTimer();
        juce::PopupMenu::dismissAllActiveMenus();
    }

    static constexpr int limitMs = 2000;
};

} // namespace context_menu_test_support
