// SPDX-License-Identifier: AGPL-3.0-or-later
// The framework's own plug-in message thread and its X11 declarations come from its internal
// headers, so this file takes no precompiled header.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/clap/HostEventLoop.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/detail/juce_LinuxMessageThread.h>
#include <juce_events/native/juce_EventLoopInternal_linux.h>

#include <algorithm>

namespace kalvo::clap
{
// Hears the framework's Linux event loop when its set of descriptors changes.
class HostEventLoop::Impl final : private juce::LinuxEventLoopInternal::Listener
{
public:
    // Registration in the constructor and deregistration in the destructor keep the listener alive
    // exactly as long as this object.
    Impl() { juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this); }

    ~Impl() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
        unregisterAll();
    }

    void attach (const clap_host_t& host)
    {
        const auto* support = static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT));
        // A host lacking descriptor support or either callback is not recorded, so a later detach
        // finds nothing to do.
        if (support == nullptr || support->register_fd == nullptr || support->unregister_fd == nullptr)
            return;

        hosts.push_back ({ &host, support });
        // On the first host, the framework's own message thread stops and the calling thread
        // becomes the message thread.
        if (hosts.size() == 1)
            takeOverMessageThread();
        refresh();
    }

    void detach (const clap_host_t& host)
    {
        const auto found = std::find_if (hosts.begin(), hosts.end(), [&] (const auto& known) { return known.host == &host; });
        if (found == hosts.end())
            return;

        // Descriptors are unregistered while the departing host is still known, since it may be
        // the one holding them; refresh then gives them to the next host.
        unregisterAll();
        hosts.erase (found);
        refresh();

        // With no host left, the framework's own message thread starts again so messages are still
        // dispatched.
        if (hosts.empty() && ! messageThread->isRunning())
            messageThread->start();
    }

    void handleReadyDescriptor (int fd)
    {
        // The thread the host calls this on becomes the message thread before the descriptor's
        // callback runs.
        takeOverMessageThread();
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }

private:
    struct KnownHost
    {
        const clap_host_t* host;
        const clap_host_posix_fd_support_t* support;
    };

    void takeOverMessageThread()
    {
        if (messageThread->isRunning())
            messageThread->stop();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    // The descriptors all go to one host, the first that offered its loop.
    void refresh()
    {
        // Unregistering first ensures no descriptor is registered twice.
        unregisterAll();
        if (hosts.empty())
            return;

        const auto& target = hosts.front();
        // Only descriptors the host accepted are recorded, so unregisterAll releases just those.
        for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            if (target.support->register_fd (target.host, fd, CLAP_POSIX_FD_READ))
                registered.push_back (fd);
        registeredWith = target;
    }

    void unregisterAll()
    {
        for (const auto fd : registered)
            registeredWith.support->unregister_fd (registeredWith.host, fd);
        registered.clear();
    }

    void fdCallbacksChanged() override { refresh(); }

    juce::SharedResourcePointer<juce::detail::MessageThread> messageThread;
    std::vector<KnownHost> hosts;
    KnownHost registeredWith {};
    std::vector<int> registered;
};

// ClapPlugin holds this through a SharedResourcePointer, so all instances in the process share one
// Impl.
HostEventLoop::HostEventLoop() : impl (std::make_unique<Impl>()) {}
HostEventLoop::~HostEventLoop() = default;

void HostEventLoop::attach (const clap_host_t& host) { impl->attach (host); }
void HostEventLoop::detach (const clap_host_t& host) { impl->detach (host); }
void HostEventLoop::handleReadyDescriptor (int fd) { impl->handleReadyDescriptor (fd); }
} // namespace kalvo::clap
