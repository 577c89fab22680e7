// The RACK element of the plug-in state: what the rack looked like when the state was saved
// (engine gain, the built-in effects' switches, the effect order, the hosted plug-ins with
// their own states), and how a restore brings back the parts it keeps.
#pragma once

#include "processor/documents/DocumentGuard.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace zembrik2 {

class Zembrik2Processor;
struct Rack;

// The range a restored engine gain is kept in: silence up to +12 dB.
inline constexpr float maxRestoredEngineGain = 4.0f;

// The RACK element of the rack: its switches, gains and order as they are, its slots' plug-ins
// as the message thread last read them (InstrumentSlot::saved, FxSlot::saved). Any thread but
// the audio thread; no slot is locked or called.
std::unique_ptr<juce::XmlElement> makeRackElement(Rack& rack);

// The largest RACK element a save writes of an empty rack, which a restore leaves: each of
// its settings (the engine gain, the built-in effects' order and their switches) holding
// `longest`, which is at least as long as any of them.
std::unique_ptr<juce::XmlElement> largestEmptyRackElement(const juce::String& longest);

// What of a stored rack no restore reads, left out before a stored document is parsed, so that
// hosted plug-ins' states of any size cost nothing: the children of RACK (the hosted plug-ins,
// which are never reloaded) and all of the earlier layout's HOSTED element but its presence.
inline constexpr UnreadElement unreadRackParts[] = {{"RACK", true}, {"HOSTED", false}};

// Takes the rack description out of a stored document: its RACK child, or the HOSTED child of
// the earlier layout turned into a RACK with one LAYER for slot 0; nothing when root has
// neither. Every RACK and HOSTED child is removed from root, so that none becomes part of the
// parameter tree, where the next saved state would carry it.
std::unique_ptr<juce::XmlElement> takeRackElement(juce::XmlElement& root);

// Applies a stored RACK element on the message thread, unless alive reads false: empties
// every slot (hosted plug-ins are not reloaded from a state), selects the built-in engine
// as the sound source, and restores the engine gain (1 when missing or not a number, kept
// within 0 .. maxRestoredEngineGain), the built-in effects' switches and their order.
void restoreRack(Zembrik2Processor& processor, const std::shared_ptr<std::atomic<bool>>& alive,
                 const std::shared_ptr<juce::XmlElement>& rack);

} // namespace zembrik2
