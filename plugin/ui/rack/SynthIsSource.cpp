/*
 * Reads the source parameter as on above 0.5, and also needs instrument slot 0 to hold an
 * instance.
 */
#include "ui/rack/SynthIsSource.h"

#include "processor/Zembrik2Processor.h"

namespace zembrik2ui {

bool synthIsSource(zembrik2::Zembrik2Processor& processor)
{
    const auto* source = processor.parameters.getRawParameterValue("source");
    const auto& slot = processor.rack.instrumentSlots[0];
    return source != nullptr && source->load() > 0.5f && slot != nullptr && slot->hasInstances();
}

} // namespace zembrik2ui
