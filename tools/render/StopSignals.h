// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <atomic>
#include <csignal>

namespace kalvo::offline
{
/** SIGINT, SIGTERM and SIGHUP, held back from every thread so that no handler runs in the
    middle of a write: the batch waits for them beside its workers, stops them between
    blocks, lets them remove their unfinished files, and then ends the process as the
    signal would have. */
class StopSignals
{
public:
    /** Blocks the signals in the calling thread and in every thread it starts afterwards:
        create it first in main. A signal already ignored (nohup) is left ignored. */
    StopSignals();

    /** Waits up to the given time; the signal that arrived, or 0. */
    int wait (int milliseconds);

    /** Ends the process with the signal's default action (exit status 128 + signal). */
    [[noreturn]] void endWith (int signal);

private:
#ifndef _WIN32 // Windows has console control events instead (StopSignalsWin32.cpp)
    sigset_t stopSet {};
#endif
};
} // namespace kalvo::offline
