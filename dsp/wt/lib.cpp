#include "wt/lib.h"

#include "wt/utf8_text.h"
#include "wt/import/vital.h"
#include "wt/import/wav.h"
#include "zembrik_dsp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <string_view>

namespace zembrik::dsp {
namespace {

struct PathParts {
    std::string_view stem;
    std::string_view extension;
    bool hasExtension = false;
};

// Splits the final component of a path at its last '.'; a name that starts with its only
// '.' (".wav") has no extension.
PathParts splitFileName(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {file, {}, false};
    return {file.substr(0, dot), file.substr(dot + 1), true};
}

std::string asciiLowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// Closes the descriptor when the read is over, whichever way it ends.
struct FileDescriptor {
    int fd;
    ~FileDescriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

TableLoad load_table_file(const std::string& path)
{
    const PathParts parts = splitFileName(path);
    std::string name = isValidUtf8(parts.stem) ? std::string(parts.stem) : std::string();
    const std::string extension = asciiLowerCase(parts.extension);
    const bool isWav = parts.hasExtension && extension == "wav";
    const bool isVital = parts.hasExtension && extension == "vitaltable";
    if (!isWav && !isVital)
        return tableLoadFailure(TableFileError::unknownExtension);

    TableFileBytes file = read_table_file(path);
    if (file.error != TableFileError::none)
        return tableLoadFailure(file.error);
    return isWav ? read_wav_table(file.bytes, std::move(name))
                 : read_vital_table(file.bytes, std::move(name));
}

TableFileBytes read_table_file(const std::string& path)
{
    const auto failure = [](TableFileError error) { return TableFileBytes{{}, error}; };

    // Refuse anything but a regular file before opening it: opening a FIFO for reading
    // waits for a writer, and opening a device can have effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return failure(TableFileError::unreadable);
    if (static_cast<std::uint64_t>(info.st_size) > kMaxTableFileBytes)
        return failure(TableFileError::tooLarge);

    // The path may have been replaced since: open without waiting and check again.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return failure(TableFileError::unreadable);
    if (static_cast<std::uint64_t>(info.st_size) > kMaxTableFileBytes)
        return failure(TableFileError::tooLarge);

    // Read up to one byte past the limit, so that a file that grew is caught by what it
    // holds, not by what it claimed.
    const std::size_t capacity = static_cast<std::size_t>(kMaxTableFileBytes) + 1;
    std::vector<std::uint8_t> bytes(
        std::min(capacity, static_cast<std::size_t>(info.st_size) + 1));
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (bytes.size() == capacity)
                break;
            bytes.resize(std::min(capacity, bytes.size() * 2));
        }
        const ssize_t got = ::read(file.fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failure(TableFileError::unreadable);
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > kMaxTableFileBytes)
        return failure(TableFileError::tooLarge);
    bytes.resize(filled);
    return {std::move(bytes), TableFileError::none};
}

} // namespace zembrik::dsp

extern "C" {

RawWavetable* wavetable_load_file(const char* path, int* error)
{
    using namespace zembrik::dsp;
    TableLoad load;
    if (path == nullptr || !isValidUtf8(path)) {
        load.error = TableFileError::unreadable;
    } else {
        try {
            load = load_table_file(path);
        } catch (const std::bad_alloc&) {
            // A file too big for the memory left is a file that could not be read; the
            // exception must not cross the C boundary.
            load = tableLoadFailure(TableFileError::unreadable);
        }
    }
    if (error != nullptr)
        *error = static_cast<int>(load.error);
    return load.table.release();
}

} // extern "C"
