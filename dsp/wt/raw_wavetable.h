// A table as the library hands it out: a name and frames of one cycle each, never
// normalised. Made by the factory and the file readers, released by wavetable_free.
#pragma once

#include <string>
#include <vector>

struct RawWavetable {
    std::string name;                        // UTF-8
    std::vector<std::vector<float>> frames;  // each 2048 floats
};
