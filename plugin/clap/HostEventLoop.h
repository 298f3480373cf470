// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/clap/MissingExtensions.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace kalvo::clap
{
/** Where the framework's messages, timers and window events are handled. A host that offers
    its poll loop (posix-fd-support) gets the framework's file descriptors, and its main thread
    becomes the message thread, so the editor lives on the thread the host calls it from. Until
    one does, and after the last such instance is gone, a thread of the plug-in's own runs them.
    One per process, shared by every instance. */
class HostEventLoop final
{
public:
    HostEventLoop();
    ~HostEventLoop();

    /** Hands the framework's descriptors to this instance's host, if it takes them and no
        other host has them already. Main thread. */
    void attach (const clap_host_t& host);
    void detach (const clap_host_t& host);

    /** The host's call for a descriptor that is ready. Main thread. */
    void handleReadyDescriptor (int fd);

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE (HostEventLoop)
};
} // namespace kalvo::clap
