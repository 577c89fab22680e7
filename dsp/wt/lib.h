// Table files by path: the dispatch by extension, the size limit and the flat
// wavetable_load_file around them.
#pragma once

#include "wt/table_load.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zembrik::dsp {

inline constexpr std::uint64_t kMaxTableFileBytes = 67108864;  // 64 MiB, accepted exactly

// Loads a ".wav" or ".vitaltable" file (extension matched without regard to ASCII case) and
// names the table after the file's stem. Any other extension gives unknownExtension without
// touching the file.
TableLoad load_table_file(const std::string& path);

struct TableFileBytes {
    std::vector<std::uint8_t> bytes;
    TableFileError error = TableFileError::none;  // none, unreadable or tooLarge
};

// The whole file. Only regular files are read (a FIFO or a device never blocks the caller),
// and the limit holds for the bytes actually read, so a file that grows while it is read is
// still refused.
TableFileBytes read_table_file(const std::string& path);

} // namespace zembrik::dsp
