/*
 * Picks the user's data folder under the music folder. It prefers "Zembrik", falling back to the
 * older folder only when "Zembrik" does not exist and the older one is a directory.
 */
#include "wavetables/UserDataFolder.h"

namespace zembrik2 {

juce::File userDataFolder()
{
    const juce::File music = juce::File::getSpecialLocation(juce::File::userMusicDirectory);
    const juce::File current = music.getChildFile("Zembrik");
    const juce::File older = music.getChildFile("Kavlo Zembrik 2");
    if ((current.getFullPathName().isEmpty() || !current.exists()) && older.isDirectory())
        return older;
    return current;
}

} // namespace zembrik2
