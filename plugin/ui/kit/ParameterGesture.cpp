/*
 * Wraps each value set in begin and end gesture calls, so no gesture stays open.
 */
#include "ui/kit/ParameterGesture.h"

namespace zembrik2ui {

void setParameterWithGesture(juce::RangedAudioParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost(value);
    parameter.endChangeGesture();
}

} // namespace zembrik2ui
