// Factory tables: harmonic formulas, hashed partials, morphs of the basic cycles and
// per-sample waveshapes.
// Not generated yet: each recipe returns no frames.

#include "factory_recipes.h"

namespace zembrik::dsp {

FrameList air_table() { return {}; }
FrameList hum_table() { return {}; }
FrameList sine_table() { return {}; }
FrameList bits_table() { return {}; }
FrameList sync_table() { return {}; }
FrameList ring_table() { return {}; }
FrameList bell_table() { return {}; }
FrameList comb_table() { return {}; }
FrameList pulse_table() { return {}; }
FrameList third_table() { return {}; }
FrameList modem_table() { return {}; }
FrameList growl_table() { return {}; }
FrameList reese_table() { return {}; }
FrameList noise_table() { return {}; }
FrameList shapes_table() { return {}; }
FrameList stairs_table() { return {}; }
FrameList random_table() { return {}; }
FrameList digital_table() { return {}; }
FrameList tri_saw_table() { return {}; }
FrameList triangle_table() { return {}; }
FrameList disperse_table() { return {}; }
FrameList fold_bass_table() { return {}; }
FrameList bright_saw_table() { return {}; }
FrameList phase_dist_table() { return {}; }
FrameList warm_square_table() { return {}; }

} // namespace zembrik::dsp
