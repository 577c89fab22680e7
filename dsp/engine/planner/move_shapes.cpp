#include "engine/planner/move_shapes.h"

#include <cmath>

namespace zembrik::dsp {

double moveDuration(int32_t mode, double moveTime, int32_t count, int32_t index, float note, float median)
{
    switch (mode) {
    case kMoveEclipse:
        // The outer notes take longer to leave the centre.
        return moveTime * (1.0 + kMoveShapes[kMoveEclipse].stagger * std::fabs(index - 0.5 * (count - 1)));
    case kMoveSky:
        // The top note lands first, lower ones a little later.
        return moveTime * (1.0 + kMoveShapes[kMoveSky].stagger * (count - 1 - index));
    case kMoveFold:
        // Notes farther from the median take longer to fan out.
        return moveTime * (1.0 + std::fabs(double(note) - double(median)) * kMoveShapes[kMoveFold].stagger / 12.0);
    default:
        return moveTime;
    }
}

} // namespace zembrik::dsp
