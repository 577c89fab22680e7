#include "ui/Zembrik2Editor.h"

namespace zembrik2ui {

// The first form of the polling tick: the greying follows the parameters and the rack, and
// exactly one of the two arpeggiator rates shows in their shared place.
void Zembrik2Editor::timerCallback()
{
    const bool sync = processor.parameters.getRawParameterValue("arpSync")->load() > 0.5f;
    knobs[syncRateKnob]->setVisible(sync);
    knobs[freeRateKnob]->setVisible(! sync);
    updateEnablement();
}

} // namespace zembrik2ui
