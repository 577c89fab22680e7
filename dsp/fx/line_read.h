// Linear-interpolated reads from a circular delay line, shared by the delay and the chorus.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace zembrik::dsp {

// Truncates toward zero like a cast, but NaN gives 0 and values beyond int's range
// saturate instead of being undefined.
inline int truncateSaturating(float x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483648.0f)
        return INT_MAX;
    if (x <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(x);
}

// Where a read at a position falls in a line of `size` slots: the two neighbouring slots and
// the fraction between them. Lines of one size read at one position share it.
struct LineSpot {
    int i0;
    int i1;
    float fraction;
};

// The spot of a position in samples from slot 0, already wrapped into 0..size, in a
// non-empty line. The fraction is taken before the index wraps: a position that rounded up
// to exactly the line's size is slot 0 with fraction 0 (taking it after the wrap would
// extrapolate by the whole line length and click).
inline LineSpot lineSpot(int size, float position)
{
    int i0 = truncateSaturating(position);
    const float fraction = position - static_cast<float>(i0);
    if (i0 >= size)
        i0 -= size;
    i0 = std::clamp(i0, 0, size - 1);
    return {i0, i0 + 1 == size ? 0 : i0 + 1, fraction};
}

inline float readAt(const float* line, const LineSpot& spot)
{
    return line[spot.i0] + (line[spot.i1] - line[spot.i0]) * spot.fraction;
}

// Reads a non-empty line at a position in samples from slot 0, already wrapped into 0..size.
inline float readInterpolated(const std::vector<float>& line, float position)
{
    return readAt(line.data(), lineSpot(static_cast<int>(line.size()), position));
}

} // namespace zembrik::dsp
