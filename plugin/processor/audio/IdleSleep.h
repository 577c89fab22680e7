#pragma once

namespace zembrik2 {

// Whether the audio callback may skip its work: a block with nothing to play, once the
// output has stayed silent for eight seconds. Audio thread only.
class IdleSleep {
public:
    // Before the render, given whether the block has nothing to play: true when it may end
    // here with its output cleared.
    bool sleeps(bool nothingToPlay)
    {
        if (nothingToPlay && silentSeconds >= sleepAfterSeconds)
            return true;
        candidate = nothingToPlay;
        return false;
    }

    // After a block that ran, with its output's peaks: silence counts only in blocks that had
    // nothing to play.
    void heard(float peakLeft, float peakRight, int numSamples, double rate);

private:
    static constexpr double sleepAfterSeconds = 8.0;

    double silentSeconds = 0.0;
    bool candidate = false;
};

} // namespace zembrik2
