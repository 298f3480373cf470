// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/StopSignals.h"

#include <cstdlib>
#include <pthread.h>

namespace kalvo::offline
{
StopSignals::StopSignals()
{
    sigemptyset (&stopSet);
    for (const auto signal : { SIGINT, SIGTERM, SIGHUP })
    {
        // A signal ignored on entry stays ignored: nohup, and a shell's background jobs.
        struct sigaction current {};
        if (sigaction (signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
            sigaddset (&stopSet, signal);
    }
    pthread_sigmask (SIG_BLOCK, &stopSet, nullptr);
}

int StopSignals::wait (int milliseconds)
{
    const timespec timeout { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    const auto signal = sigtimedwait (&stopSet, nullptr, &timeout);
    return signal > 0 ? signal : 0;
}

void StopSignals::endWith (int signal)
{
    std::signal (signal, SIG_DFL);
    sigset_t only;
    sigemptyset (&only);
    sigaddset (&only, signal);
    raise (signal); // pending while blocked; taken as soon as it is unblocked
    pthread_sigmask (SIG_UNBLOCK, &only, nullptr);
    std::abort(); // not reached
}
} // namespace kalvo::offline
