// The recipes of the 56 factory tables, one function per table, spread over three files.
// Each returns the table's 32 frames of kCycleLength samples, built with the helpers of
// factory_helpers.h (normally through build_frames).
#pragma once

#include "wt/factory/factory_helpers.h"

namespace zembrik::dsp {

// factory_recipes_partials_and_waveshapes.cpp: harmonic formulas, hashed partials, morphs of
// the basic cycles and per-sample waveshapes.
FrameList air_table();          // "AIR"
FrameList hum_table();          // "HUM"
FrameList sine_table();         // "SINE"
FrameList bits_table();         // "BITS"
FrameList sync_table();         // "SYNC"
FrameList ring_table();         // "RING"
FrameList bell_table();         // "BELL"
FrameList comb_table();         // "COMB"
FrameList pulse_table();        // "PULSE"
FrameList third_table();        // "THIRD"
FrameList modem_table();        // "MODEM"
FrameList growl_table();        // "GROWL"
FrameList reese_table();        // "REESE"
FrameList noise_table();        // "NOISE"
FrameList shapes_table();       // "SHAPES"
FrameList stairs_table();       // "STAIRS"
FrameList random_table();       // "RANDOM"
FrameList digital_table();      // "DIGITAL"
FrameList tri_saw_table();      // "TRI SAW"
FrameList triangle_table();     // "TRIANGLE"
FrameList disperse_table();     // "DISPERSE"
FrameList fold_bass_table();    // "FOLD BASS"
FrameList bright_saw_table();   // "BRIGHT SAW"
FrameList phase_dist_table();   // "PHASE DIST"
FrameList warm_square_table();  // "WARM SQUARE"

// factory_recipes_harmonic_series.cpp: low-passed saws and squares, other harmonic formulas,
// sparse sets and a hashed spectrum.
FrameList saw_table();          // "SAW"
FrameList sub_table();          // "SUB"
FrameList hard_table();         // "HARD"
FrameList deep_table();         // "DEEP"
FrameList soft_table();         // "SOFT"
FrameList wide_table();         // "WIDE"
FrameList glass_table();        // "GLASS"
FrameList organ_table();        // "ORGAN"
FrameList round_table();        // "ROUND"
FrameList punch_table();        // "PUNCH"
FrameList metal_table();        // "METAL"
FrameList sweep_table();        // "SWEEP"
FrameList square_table();       // "SQUARE"
FrameList wobble_table();       // "WOBBLE"
FrameList hollow_table();       // "HOLLOW"
FrameList breath_table();       // "BREATH"
FrameList sparks_table();       // "SPARKS"
FrameList shimmer_table();      // "SHIMMER"
FrameList soft_saw_table();     // "SOFT SAW"
FrameList harmonics_table();    // "HARMONICS"
FrameList saw_stack_table();    // "SAW STACK"
FrameList saw_square_table();   // "SAW SQUARE"
FrameList square_bass_table();  // "SQUARE BASS"

// factory_recipes_voices_fold_blend.cpp: the formant voices, SINE FOLD and BLEND.
FrameList blend_table();        // "BLEND"
FrameList ah_oo_table();        // "AH OO"
FrameList ee_oh_table();        // "EE OH"
FrameList choir_table();        // "CHOIR"
FrameList vowels_table();       // "VOWELS"
FrameList throat_table();       // "THROAT"
FrameList whisper_table();      // "WHISPER"
FrameList sine_fold_table();    // "SINE FOLD"

} // namespace zembrik::dsp
