// A chord change: the voices that sounded the old chord travel to the notes of the new one.
#pragma once

#include "engine/planner/planner.h"
#include "engine/planner/planner_chord.h"

namespace zembrik::dsp {

// Plans a chord change. moveWanted asks for the move effect, which the change performs
// when every note of the chord turns out to be new.
void changeChord(const PlannerPieces& planner, const ChordPlan& plan, bool moveWanted);

} // namespace zembrik::dsp
