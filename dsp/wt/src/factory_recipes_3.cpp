// Factory tables: the formant voices, SINE FOLD and BLEND.
// Not generated yet: each recipe returns no frames.

#include "factory_recipes.h"

namespace zembrik::dsp {

FrameList blend_table() { return {}; }
FrameList ah_oo_table() { return {}; }
FrameList ee_oh_table() { return {}; }
FrameList choir_table() { return {}; }
FrameList vowels_table() { return {}; }
FrameList throat_table() { return {}; }
FrameList whisper_table() { return {}; }
FrameList sine_fold_table() { return {}; }

} // namespace zembrik::dsp
