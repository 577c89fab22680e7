// What a table reader hands back: a table, or the code of why there is none.
#pragma once

#include "wt/raw_wavetable.h"

#include <memory>

namespace zembrik::dsp {

// The codes wavetable_load_file reports.
enum class TableFileError : int {
    none = 0,
    unreadable = 1,          // no path, a path that is not UTF-8, or reading the file failed
    tooLarge = 2,            // more than 64 MiB
    malformed = 3,           // not a readable WAV or ".vitaltable" document
    unsupportedEncoding = 4, // a WAV sample format, channel count or bit depth not handled
    unknownExtension = 5,    // neither ".wav" nor ".vitaltable"
};

struct TableLoad {
    std::unique_ptr<RawWavetable> table;  // null exactly when error is not none
    TableFileError error = TableFileError::none;
};

inline TableLoad tableLoadFailure(TableFileError error) { return {nullptr, error}; }

} // namespace zembrik::dsp
