// The 37 knobs of the face, by fixed index: the layout, the view switch, the greying and the
// timer all address knobs by these indices.
#pragma once

#include "processor/parameters/ParameterTable.h"

#include <array>

namespace zembrik2ui {

// A knob: its parameter, checked against the parameter table when building, and its label.
struct KnobRow {
    zembrik2::ParameterId parameter;
    const char* label;
};

inline constexpr int knobCount = 37;

inline constexpr std::array<KnobRow, knobCount> knobTable{{
    {"detune", "Detune"},          // 0
    {"wash", "Wash"},              // 1
    {"sub", "Sub"},                // 2
    {"width", "Width"},            // 3
    {"tone", "Low-Pass"},          // 4
    {"attack", "Attack"},          // 5
    {"release", "Release"},        // 6
    {"glide", "Glide"},            // 7
    {"glideCurve", "Curve"},       // 8
    {"glideCascade", "Cascade"},   // 9
    {"arpRate", "Rate"},           // 10
    {"arpGate", "Gate"},           // 11
    {"vibrato", "Depth"},          // 12
    {"vibRate", "Rate"},           // 13
    {"chorus", "Mix"},             // 14
    {"chorusDepth", "Depth"},      // 15
    {"chorusRate", "Rate"},        // 16
    {"delayMix", "Mix"},           // 17
    {"delayTime", "Time"},         // 18
    {"delayFeedback", "Feedback"}, // 19
    {"delayPingPong", "Ping-Pong"},// 20
    {"delayTone", "Tone"},         // 21
    {"space", "Mix"},              // 22
    {"spaceSize", "Size"},         // 23
    {"preDelay", "Pre-Delay"},     // 24
    {"arpSpeed", "Speed"},         // 25
    {"zembrik", "Move"},           // 26
    {"nvNote", "Note"},            // 27
    {"nvDepth", "Depth"},          // 28
    {"nvRate", "Rate"},            // 29
    {"nvStart", "Start"},          // 30
    {"nvEnd", "End"},              // 31
    {"nlNote", "Note"},            // 32
    {"nlDepth", "Depth"},          // 33
    {"nlRate", "Rate"},            // 34
    {"nlStart", "Start"},          // 35
    {"nlEnd", "End"},              // 36
}};

// Indices the editor names in its code.
inline constexpr int glideKnob = 7;
inline constexpr int arpRateKnob = 10;
inline constexpr int arpSpeedKnob = 25;

} // namespace zembrik2ui
