// SPDX-License-Identifier: AGPL-3.0-or-later
// The C library's heap functions and pthread_mutex_lock, replaced for the whole process (a
// plug-in loaded into it included) by ones that count the calls a watched thread makes while
// it is watched: what a host's audio thread must never cost.
#pragma once

namespace kalvo::test
{
struct AudioThreadWatch
{
    /** Watches this thread for its lifetime, when asked to. */
    struct Scope
    {
        explicit Scope (bool watch);
        ~Scope();
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    static void reset();
    static int heapCalls();
    static int locks();
};
} // namespace kalvo::test
