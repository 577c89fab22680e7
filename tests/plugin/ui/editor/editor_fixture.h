// An editor on a fresh processor, with HOME pointed at an empty temporary folder so that
// the user-interface settings file starts missing and every write lands there.
#pragma once

#include "processor/Zembrik2Processor.h"
#include "ui/kit/Settings.h"
#include "ui/kit/Palette.h"
#include "ui/editor/Zembrik2Editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace editor_test {

// SetUp gives each test a private HOME and a fresh processor, and TearDown undoes both in reverse
// order.
class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous HOME is saved so that TearDown can restore it, or unset HOME if there was
        // none.
        if (const char* previous = std::getenv("HOME"))
            savedHome = previous;
        // The Uuid makes the folder unique to each test, so two runs never share a settings file.
        home = juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("zembrik-editor-home-" + juce::Uuid().toString());
        ASSERT_TRUE(home.createDirectory());
        setenv("HOME", home.getFullPathName().toRawUTF8(), 1);
        // The night flag is reset both here and in TearDown, because it is global and would
        // otherwise leak from one test into the next.
        zembrik2ui::setNightFlag(false);
        processor = std::make_unique<zembrik2::Zembrik2Processor>();
    }

    void TearDown() override
    {
        // The editor is destroyed before the processor it was built on.
        openedEditor.reset();
        processor.reset();
        zembrik2ui::setNightFlag(false);
        if (savedHome.has_value())
            setenv("HOME", savedHome->c_str(), 1);
        else
            unsetenv("HOME");
        home.deleteRecursively();
    }

    zembrik2ui::Zembrik2Editor& openEditor()
    {
        // The new editor is built before the assignment releases the old one, so two editors
        // briefly share the processor. Tests that need a clean start reset openedEditor first.
        openedEditor = std::make_unique<zembrik2ui::Zembrik2Editor>(*processor);
        return *openedEditor;
    }

    // This is where the settings file lands under the temporary HOME, inside the Kavlo folder.
    juce::File settingsFile() const { return home.getChildFile("Kavlo").getChildFile("Zembrik.settings"); }

    juce::String storedSetting(const char* key) const
    {
        return zembrik2ui::openSettings()->getValue(key);
    }

    void setParameter(const char* id, float value)
    {
        auto* p = processor->parameters.getParameter(id);
        ASSERT_NE(p, nullptr) << id;
        // The value is given in the parameter's own units and converted to the normalised 0..1
        // range before it is set, so "key" 11 means key 11.
        p->setValueNotifyingHost(p->convertTo0to1(value));
    }

    juce::File home;
    std::optional<std::string> savedHome;
    std::unique_ptr<zembrik2::Zembrik2Processor> processor;
    std::unique_ptr<zembrik2ui::Zembrik2Editor> openedEditor;
};

} // namespace editor_test
