/*
 * Gathers voice events into a FIFO and prints them to stderr on a 40 ms timer, then once more at
 * destruction. A process-wide counter of rendered samples and a switch read from the environment
 * sit beside it.
 */
#include "processor/rack/DriveLog.h"

#include <atomic>
#include <cstdlib>

namespace zembrik2 {

namespace {

constexpr int printIntervalMs = 40;

std::atomic<uint64_t> renderedSampleCount{0};

} // namespace

void formatDriveLine(const DriveLine& line, char* text, size_t size)
{
    // snprintf stops at size, so a long line is cut rather than overrunning text.
    if (line.on)
        std::snprintf(text, size, "%.3f  v%d ON %d  bend %d straight %d\n", line.seconds, line.voice, line.note,
                      line.bend, line.straight ? 1 : 0);
    else
        std::snprintf(text, size, "%.3f  v%d OFF %d  (sounding %d gen %u target %d base %d straight %d)\n",
                      line.seconds, line.voice, line.note, line.sounding ? 1 : 0, line.generation, line.target,
                      line.note, line.straight ? 1 : 0);
}

DriveLog::DriveLog()
{
    startTimer(printIntervalMs);
}

DriveLog::~DriveLog()
{
    stopTimer();
    // After the timer stops, lines still queued are printed here.
    print(stderr);
}

void DriveLog::add(const DriveLine& line) noexcept
{
    // With the FIFO full, blockSize1 is 0 and the line is dropped instead of waited for.
    const auto scope = fifo.write(1);
    if (scope.blockSize1 > 0)
        lines[static_cast<size_t>(scope.startIndex1)] = line;
}

void DriveLog::print(std::FILE* out)
{
    char text[160];
    // Only lines ready at the start are printed; later ones wait for the next call.
    for (int ready = fifo.getNumReady(); ready > 0; --ready) {
        const auto scope = fifo.read(1);
        formatDriveLine(lines[static_cast<size_t>(scope.startIndex1)], text, sizeof text);
        std::fputs(text, out);
    }
    std::fflush(out);
}

void DriveLog::timerCallback()
{
    print(stderr);
}

bool driveDiagnosticsWanted()
{
    // Read once, on the first call; the variable being set at all turns diagnostics on.
    static const bool wanted = std::getenv("ZEMBRIK_DEBUG_DRIVE") != nullptr;
    return wanted;
}

void addRenderedSamples(int count) noexcept
{
    // Counts of zero or below are ignored.
    if (count > 0)
        renderedSampleCount.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
}

uint64_t renderedSamples() noexcept
{
    return renderedSampleCount.load(std::memory_order_relaxed);
}

} // namespace zembrik2
