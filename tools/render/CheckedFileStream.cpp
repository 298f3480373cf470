// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/CheckedFileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kalvo::offline
{
namespace
{
constexpr mode_t newFileMode = 0644; // before the umask, as other tools create files
}

CheckedFileStream::CheckedFileStream (const juce::File& file)
    : descriptor (::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, newFileMode))
{
    if (descriptor < 0)
        fail();
}

CheckedFileStream::~CheckedFileStream()
{
    close();
}

bool CheckedFileStream::fail()
{
    if (firstFailure.isEmpty())
        firstFailure = std::strerror (errno);
    return false;
}

bool CheckedFileStream::close()
{
    if (descriptor >= 0 && ::close (std::exchange (descriptor, -1)) != 0)
        fail();
    return firstFailure.isEmpty();
}

bool CheckedFileStream::setPosition (juce::int64 newPosition)
{
    if (descriptor < 0 || ::lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) < 0)
        return fail();
    position = newPosition;
    return true;
}

bool CheckedFileStream::write (const void* data, size_t bytes)
{
    if (descriptor < 0)
        return false;

    // A write may take only part of the data; the next one says why it stopped.
    for (auto* next = static_cast<const char*> (data); bytes > 0;)
    {
        const auto written = ::write (descriptor, next, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return fail();

        next += written;
        bytes -= static_cast<size_t> (written);
        position += written;
    }
    return true;
}
} // namespace kalvo::offline
