// A prepared processor with a stand-in synth in instrument slot 0 (its layer on) and a
// stand-in effect in effect slot 0 (on, last in the chain), for the thread tests.
#pragma once

#include "plugin/processor/processor_fixture.h"
#include "plugin/processor/rack/standin_plugin.h"

#include "ui/rack/RackMenu.h"

#include <gtest/gtest.h>

#include <memory>

namespace standin {

struct Rack {
    static constexpr double rate = 48000.0;
    static constexpr int blockSize = 256;

    std::shared_ptr<Watch> synth = std::make_shared<Watch>();
    std::shared_ptr<Watch> effect = std::make_shared<Watch>();
    std::unique_ptr<zembrik2::Zembrik2Processor> processor = std::make_unique<zembrik2::Zembrik2Processor>();

    Rack()
    {
        zembrik2::test::prepare(*processor, rate, blockSize);
        processor->rack.instrumentSlots[0]->formatManager.addFormat(new Format(synth));
        processor->rack.fxSlots[0]->formatManager.addFormat(new Format(effect));
    }

    // Loads whichever stand-in is missing; true when both are there.
    bool load()
    {
        juce::String error;
        auto& synthSlot = *processor->rack.instrumentSlots[0];
        if (!synthSlot.hasInstances())
            synthSlot.load(error, synthRef(), rate, blockSize);
        if (!processor->rack.fxSlots[0]->hasInstance())
            zembrik2ui::addRackEffect(*processor, error, effectRef());
        processor->rack.layerOn[0] = true;
        return synthSlot.hasInstances() && processor->rack.fxSlots[0]->hasInstance();
    }
};

} // namespace standin
