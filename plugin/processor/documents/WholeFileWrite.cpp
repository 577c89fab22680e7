#include "processor/documents/WholeFileWrite.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace zembrik2 {

namespace {

// Writes all bytes, going on after a write that stored only part of them: the next one then
// stores the rest or says why it cannot (ENOSPC, EFBIG).
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Creates a file of its own beside target. Its name does not grow with target's (a name near
// the file system's limit still has room beside it) and, hidden and ending in ".tmp", matches
// none of the patterns the program lists files by. -1 with errno set when none can be made.
int createTemporaryBeside(const juce::File& target, juce::File& temporary)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        temporary = target.getSiblingFile(".zembrik-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64())
                                          + ".tmp");
        // The mode JUCE's own files are created with, narrowed by the umask.
        const int fd = ::open(temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

juce::Result failure(int error) { return juce::Result::fail(std::strerror(error)); }

} // namespace

juce::Result writeWholeFile(const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File())
        return failure(ENOENT);
    juce::File temporary;
    const int fd = createTemporaryBeside(target, temporary);
    if (fd < 0)
        return failure(errno);

    bool stored = writeAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    int error = errno;
    if (::close(fd) != 0 && stored) {
        stored = false;
        error = errno;
    }
    const juce::String path = temporary.getFullPathName();
    if (stored && std::rename(path.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return juce::Result::ok();
    if (stored)
        error = errno;
    ::unlink(path.toRawUTF8());
    return failure(error);
}

} // namespace zembrik2
