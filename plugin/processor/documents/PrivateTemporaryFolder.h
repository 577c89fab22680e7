// A folder of the system's temporary folder that only this user can enter, for files the
// instrument hands to other programs.
#pragma once

#include <juce_core/juce_core.h>

namespace zembrik2 {

// The temporary folder's "Zembrik-<user id>", created with mode 0700 when missing. It is used
// only when it is a real folder (not a link) owned by this user, and closed to others first
// when it was not. An invalid file when that cannot be had.
juce::File privateTemporaryFolder();

} // namespace zembrik2
