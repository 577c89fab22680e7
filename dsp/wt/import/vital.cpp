/*
 * Turns the bytes of a Vital wavetable file into a RawWavetable. The bytes are parsed as JSON and
 * described as groups of components; a JSON that is not an object, or that fails description,
 * returns a malformed error. Each output frame is the sum of its groups.
 */
#include "wt/import/vital.h"

#include "wt/fft.h"
#include "wt/import/vital_components.h"
#include "wt/import/vital_describe.h"
#include "wt/import/vital_json.h"

#include <vector>

namespace zembrik::dsp {

TableLoad read_vital_table(std::span<const std::uint8_t> bytes, std::string stem)
{
    std::optional<VitalTable> description;
    {
        const std::optional<Json> document = parseJsonDocument(bytes);
        if (!document || !document->is_object())
            return tableLoadFailure(TableFileError::malformed);
        description = describeVitalTable(*document, std::move(stem));
        if (!description)
            return tableLoadFailure(TableFileError::malformed);
    }  // the JSON tree is no longer needed

    CycleFft fft;
    auto table = std::make_unique<RawWavetable>();
    table->name = std::move(description->name);
    std::vector<float> wave(kCycleLength);
    for (int f = 0; f < kVitalFrameCount; ++f) {
        // Frame f is rendered at position 8 * f, so frame 3 sits at 24.
        const float position = 8.0f * static_cast<float>(f);
        std::vector<float>& frame = table->frames.emplace_back(kCycleLength, 0.0f);
        for (const VitalGroup& group : description->groups) {
            // Each group's components build on a cleared scratch wave, which is then added to the
            // frame, so groups never feed into each other.
            std::fill(wave.begin(), wave.end(), 0.0f);
            for (const VitalComponent& component : group.components)
                applyComponent(component, position, wave, fft);
            for (std::size_t i = 0; i < kCycleLength; ++i)
                frame[i] += wave[i];
        }
    }
    return {std::move(table), TableFileError::none};
}

} // namespace zembrik::dsp
