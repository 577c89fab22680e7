/*
 * Saves and loads the player's presets as XML files. savePreset cleans the name, copies the
 * parameter state under treeLock, tags the copy with the name and writes it in one go. loadPreset
 * reads the file as text and passes it through parseStoredTree. It then checks the root's tag,
 * drops any rack, settles the tree and replaces the state. Finally it writes the taken values
 * back, restores the progression selection and reinstalls the oscillator waves. listPresets gives
 * the files in name order.
 */
#include "processor/documents/UserPresets.h"

#include "processor/documents/DocumentGuard.h"
#include "processor/parameters/ParameterValues.h"
#include "processor/documents/RackState.h"
#include "processor/documents/StoredDocument.h"
#include "processor/documents/WholeFileWrite.h"
#include "processor/OscWaves.h"
#include "processor/chords/Progressions.h"
#include "wavetables/TableFiles.h"
#include "wavetables/UserDataFolder.h"

#include <algorithm>

namespace zembrik2 {

namespace {

// The stored "progression" follows the selection, which a preset does not change.
void keepProgressionProperty(ParameterTree& parameters, const EditorLink& link)
{
    // replaceState brought in the file's progression property, or its absence, so the current
    // selection is written back. A negative value means nothing is selected.
    const int selected = link.selectedProgression.load();
    if (selected < 0)
        parameters.state.removeProperty(progressionProperty, nullptr);
    else
        parameters.state.setProperty(progressionProperty, selected, nullptr);
}

} // namespace

juce::File presetFolder() { return userDataFolder().getChildFile("Presets"); }

juce::Array<juce::File> listPresets()
{
    juce::Array<juce::File> presets;
    // Not recursive; only files that wt::isRegularFile accepts are kept.
    for (const auto& file : presetFolder().findChildFiles(juce::File::findFiles, false, juce::String("*") + presetExtension))
        if (wt::isRegularFile(file.getFullPathName()))
            presets.add(file);
    // Compares the names without their extension, ignoring case.
    std::sort(presets.begin(), presets.end(), [](const juce::File& a, const juce::File& b) {
        return a.getFileNameWithoutExtension().compareIgnoreCase(b.getFileNameWithoutExtension()) < 0;
    });
    return presets;
}

juce::String presetFileName(const juce::String& name)
{
    juce::String spaced;
    // Characters below 0x20 and DEL become spaces, so "a\tb" becomes "a b".
    for (auto p = name.getCharPointer(); !p.isEmpty(); ++p)
        spaced << (*p < 0x20 || *p == 0x7f ? juce::juce_wchar(' ') : *p);
    // Leading dots would hide the file, and a name of dots alone would be no name.
    return juce::File::createLegalFileName(spaced.trim()).trimCharactersAtStart(". ").trimEnd();
}

void savePreset(ParameterTree& parameters, SoundLoad& soundLoad, juce::String& error,
                const juce::String& name)
{
    error = {};
    const juce::String cleaned = presetFileName(name);
    if (cleaned.isEmpty()) {
        // Tells a blank name apart from one that cleaning empties. For example, "..." trims to
        // nothing and gets the second message.
        error = name.trim().isEmpty() ? "a preset needs a name" : "a file name cannot hold these characters";
        return;
    }
    const juce::File folder = presetFolder();
    if (const auto made = folder.createDirectory(); made.failed()) {
        error = "could not make the folder " + folder.getFullPathName() + ": " + made.getErrorMessage();
        return;
    }
    juce::ValueTree state;
    {
        // The copy is taken under treeLock, so the tree cannot change while it is copied.
        const juce::ScopedLock hold(parameters.treeLock);
        state = parameters.copyState();
    }
    std::unique_ptr<juce::XmlElement> xml = state.isValid() ? state.createXml() : nullptr;
    if (xml == nullptr) {
        error = "there is no sound to save";
        return;
    }
    xml->setAttribute(presetNameAttribute, cleaned);
    const juce::File file = folder.getChildFile(cleaned + presetExtension);
    juce::MemoryOutputStream text;
    xml->writeTo(text);
    // presetName is updated only after the file has been written in full.
    if (const auto written = writeWholeFile(file, text.getData(), text.getDataSize()); written.failed()) {
        error = "could not write " + file.getFullPathName() + ": " + written.getErrorMessage();
        return;
    }
    soundLoad.presetName = cleaned;
}

void loadPreset(ParameterTree& parameters, Engine* engine, OscTables& tables, SoundLoad& soundLoad,
                const EditorLink& link, juce::String& error, const juce::File& file)
{
    // Stands, with the parameters as they were, until the file is read as a preset.
    error = "Zembrik could not read this preset.";
    const auto bytes = readDocumentFile(file);
    if (!bytes)
        return;
    // Parsed as text, not as a file: the parser then never opens a file the document names.
    const juce::String text = documentText(*bytes);
    std::unique_ptr<juce::XmlElement> xml = parseStoredTree(text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (xml == nullptr)
        return;
    {
        const juce::ScopedLock hold(parameters.treeLock);
        // A root with another tag returns here, still under the lock, with the error set and
        // nothing changed.
        if (!isParameterTreeDocument(*xml, parameters))
            return;
        error = {};
        // A preset holds no rack; what a stray file carries of one is dropped.
        takeRackElement(*xml);

        juce::ValueTree loaded = juce::ValueTree::fromXml(*xml);
        settleStoredTree(loaded, parameters);

        // loading is true for exactly the span in which the state is replaced and its values are
        // rewritten as numbers.
        soundLoad.loading = true;
        parameters.replaceState(loaded);
        storeTakenValues(parameters.state, parameters);
        soundLoad.loading = false;
        soundLoad.appliedSound = static_cast<int>(readValue(parameters.getRawParameterValue("sound"), 0.0f));
        keepProgressionProperty(parameters, link);
    }
    // Runs outside the lock, after the tree that now holds the wave properties has been replaced.
    reinstallOscWaves(tables, engine, parameters);
    // The name comes from the file name, not from the file's zembrikPreset attribute.
    soundLoad.presetName = file.getFileNameWithoutExtension();
}

} // namespace zembrik2
