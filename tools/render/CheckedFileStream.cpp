// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/CheckedFileStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace kalvo::offline
{
namespace
{
constexpr mode_t newFileMode = 0644; // before the umask, as other tools create files

#ifdef _WIN32
// Binary, or Windows' C runtime writes each line feed as two bytes; and, as on Linux, not
// inherited by processes started meanwhile. Its write takes a count of this type.
constexpr int openFlags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY | O_NOINHERIT;
using WriteCount = unsigned int;
#else
constexpr int openFlags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
using WriteCount = size_t;
#endif
} // namespace

CheckedFileStream::CheckedFileStream (const juce::File& file)
    : descriptor (::open (file.getFullPathName().toRawUTF8(), openFlags, newFileMode))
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
        const auto written = ::write (descriptor, next, static_cast<WriteCount> (std::min<size_t> (bytes, std::numeric_limits<WriteCount>::max())));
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
