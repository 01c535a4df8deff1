/*
 * Owns the ALSA and JACK backends and one MIDI thread that waits in poll, then drains every open
 * backend into the listener. Open creates the eventfd before the backends because JACK's backend
 * is handed it to wake the thread. Close stops and joins the thread before it releases the
 * backends and the eventfd. The main thread's queries go to each open backend, ALSA's first.
 */
#include "sys/midi/CMidiSystem.h"

#include "sys/midi/MidiBackend.h"

#include <cerrno>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace lw {

CMidiSystem::CMidiSystem() = default;

CMidiSystem::~CMidiSystem()
{
    Close();
}

bool CMidiSystem::Open(const Options& options, CMidiSystemListener& listener)
{
    // Closing first means a second Open never leaves an old thread or client running.
    Close();
    m_alsaError.clear();
    m_jackError.clear();
    m_wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0) {
        m_alsaError = m_jackError = "MIDI not available: no eventfd";
        return false;
    }
    if (options.alsa)
        m_alsa = OpenAlsaMidi(options.clientName, m_alsaError);
    if (options.jack)
        m_jack = OpenJackMidi(options.clientName, m_wake, m_jackError);
    // False only when neither system opened; each one's reason stays in its error string.
    if (!m_alsa && !m_jack) {
        ::close(m_wake);
        m_wake = -1;
        return false;
    }
    m_listener = &listener;
    m_stop.store(false);
    m_thread = std::thread(&CMidiSystem::Run, this);
    return true;
}

void CMidiSystem::Close()
{
    if (m_thread.joinable()) {
        m_stop.store(true);
        const uint64_t one = 1;
        // The write makes the eventfd readable, so the thread's poll returns and it sees m_stop;
        // the value written does not matter.
        [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
        m_thread.join();
    }
    // JACK's threads may still write to the wake descriptor until its client
    // is closed.
    m_jack.reset();
    m_alsa.reset();
    if (m_wake >= 0)
        ::close(m_wake);
    m_wake = -1;
    m_listener = nullptr;
}

bool CMidiSystem::IsOpen(CMidiSystemKind system) const
{
    return (system == CMidiSystemKind::Alsa ? m_alsa : m_jack) != nullptr;
}

const std::string& CMidiSystem::Error(CMidiSystemKind system) const
{
    return system == CMidiSystemKind::Alsa ? m_alsaError : m_jackError;
}

bool CMidiSystem::OpenInput(const std::string& name)
{
    bool any = false;
    for (Backend* b : {m_alsa.get(), m_jack.get()})
        if (b)
            any |= b->OpenInput(name);
    return any;
}

std::vector<CMidiSource> CMidiSystem::Sources()
{
    std::vector<CMidiSource> sources;
    for (Backend* b : {m_alsa.get(), m_jack.get()})
        if (b)
            b->Sources(sources);
    return sources;
}

std::vector<std::string> CMidiSystem::DestinationNames()
{
    std::vector<std::string> names;
    for (Backend* b : {m_alsa.get(), m_jack.get()})
        if (b)
            b->DestinationNames(names);
    return names;
}

CMidiSystem::Backend* CMidiSystem::For(uint64_t endpoint)
{
    switch (MidiEndpointSystem(endpoint)) {
    case CMidiSystemKind::Alsa: return m_alsa.get();
    case CMidiSystemKind::Jack: return m_jack.get();
    }
    // An endpoint whose system byte is neither kind gets no backend, so Connect and Disconnect
    // return false.
    return nullptr;
}

bool CMidiSystem::Connect(uint64_t endpoint)
{
    Backend* b = For(endpoint);
    return b && b->Connect(endpoint);
}

bool CMidiSystem::Disconnect(uint64_t endpoint)
{
    Backend* b = For(endpoint);
    return b && b->Disconnect(endpoint);
}

void CMidiSystem::Run()
{
    pthread_setname_np(pthread_self(), "larkwell-midi");
    constexpr int kMaxFds = 16;
    pollfd fds[kMaxFds];
    int n = 0;
    // The descriptor list is built once: the eventfd first, then ALSA's; JACK reaches the thread
    // only through the eventfd.
    fds[n++] = {m_wake, POLLIN, 0};
    if (m_alsa)
        n += m_alsa->PollDescriptors(fds + n, kMaxFds - n);

    while (!m_stop.load(std::memory_order_acquire)) {
        // A poll interrupted by a signal just loops; any other poll error ends the thread.
        if (::poll(fds, static_cast<nfds_t>(n), -1) < 0 && errno != EINTR)
            break;
        uint64_t wakes = 0;
        // Reading resets the eventfd counter so the next poll blocks again; when only ALSA woke
        // poll, the non-blocking read fails with nothing lost.
        [[maybe_unused]] const ssize_t read = ::read(m_wake, &wakes, sizeof wakes);
        if (m_stop.load(std::memory_order_acquire))
            break;
        bool changed = false;
        if (m_alsa)
            changed |= m_alsa->Drain(*m_listener);
        if (m_jack)
            changed |= m_jack->Drain(*m_listener);
        // The count moves before the callback, so ChangeCount read inside MidiSetupChanged already
        // includes this change.
        if (changed) {
            m_changeCount.fetch_add(1, std::memory_order_acq_rel);
            m_listener->MidiSetupChanged();
        }
    }
}

} // namespace lw
