#include "processor/documents/PrivateTemporaryFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zembrik2 {

juce::File privateTemporaryFolder()
{
    const uid_t user = ::geteuid();
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("Zembrik-" + juce::String(static_cast<juce::uint64>(user)));
    const juce::String path = folder.getFullPathName();
    if (::mkdir(path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return {};

    // Another user may have made the folder first, or put a link in its place.
    struct stat info {};
    if (::lstat(path.toRawUTF8(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != user)
        return {};
    if ((info.st_mode & 077) != 0 && ::chmod(path.toRawUTF8(), 0700) != 0)
        return {};
    return folder;
}

} // namespace zembrik2
