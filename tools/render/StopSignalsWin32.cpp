// SPDX-License-Identifier: AGPL-3.0-or-later
// Windows has no signals to hold back: Ctrl-C, Ctrl-Break, a closed console, logging off and
// shutting down reach a console program as control events, each on a thread the system starts
// for it. The handler hands the event to the batch as SIGINT (Ctrl-C, Ctrl-Break) or SIGTERM
// and returns at once, so the batch stops between blocks and removes its unfinished files as
// on Linux.
#include "tools/render/StopSignals.h"

#include <cstdlib>
#include <windows.h>

namespace kalvo::offline
{
namespace
{
std::atomic<int> received { 0 };
const HANDLE arrived = CreateEventW (nullptr, FALSE, FALSE, nullptr);

BOOL WINAPI onControlEvent (DWORD event)
{
    received.store (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : SIGTERM);
    SetEvent (arrived);
    return TRUE;
}
} // namespace

StopSignals::StopSignals()
{
    SetConsoleCtrlHandler (onControlEvent, TRUE);
}

int StopSignals::wait (int milliseconds)
{
    WaitForSingleObject (arrived, static_cast<DWORD> (milliseconds));
    return received.exchange (0);
}

void StopSignals::endWith (int signal)
{
    // The status a POSIX shell reports for a process the signal ended, as on Linux.
    std::_Exit (128 + signal);
}
} // namespace kalvo::offline
