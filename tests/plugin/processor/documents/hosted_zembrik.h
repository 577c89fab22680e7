// The built Zembrik.vst3 bundle, loaded the way a host loads it, through JUCE's VST3 hosting.
#pragma once

#include "support/hosted_bundle.h"

namespace zembrik::test {

// An instance of the bundle prepared for 48 kHz and 512 samples, or nothing when it does not load.
inline std::unique_ptr<juce::AudioPluginInstance> hostedZembrik(juce::VST3PluginFormat& format)
{
    return hostedBundle(format, ZEMBRIK_VST3_BUNDLE, 48000.0, 512);
}

} // namespace zembrik::test
