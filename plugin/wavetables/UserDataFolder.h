// Where the user's own tables and presets live.
#pragma once

#include <juce_core/juce_core.h>

namespace zembrik2 {

// The music folder's child "Zembrik"; the older "Kavlo Zembrik 2" beside it when only that
// one exists. Not created here.
juce::File userDataFolder();

} // namespace zembrik2
