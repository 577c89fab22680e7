// Factory tables: low-passed saws and squares, other harmonic formulas, sparse sets and a
// hashed spectrum.
// Not generated yet: each recipe returns no frames.

#include "factory_recipes.h"

namespace zembrik::dsp {

FrameList saw_table() { return {}; }
FrameList sub_table() { return {}; }
FrameList hard_table() { return {}; }
FrameList deep_table() { return {}; }
FrameList soft_table() { return {}; }
FrameList wide_table() { return {}; }
FrameList glass_table() { return {}; }
FrameList organ_table() { return {}; }
FrameList round_table() { return {}; }
FrameList punch_table() { return {}; }
FrameList metal_table() { return {}; }
FrameList sweep_table() { return {}; }
FrameList square_table() { return {}; }
FrameList wobble_table() { return {}; }
FrameList hollow_table() { return {}; }
FrameList breath_table() { return {}; }
FrameList sparks_table() { return {}; }
FrameList shimmer_table() { return {}; }
FrameList soft_saw_table() { return {}; }
FrameList harmonics_table() { return {}; }
FrameList saw_stack_table() { return {}; }
FrameList saw_square_table() { return {}; }
FrameList square_bass_table() { return {}; }

} // namespace zembrik::dsp
