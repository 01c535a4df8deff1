#pragma once
// A CLAP host for tests, written from the CLAP headers: loads larkwell.clap,
// makes a plug-in by id, and drives it the way the rules say: main-thread
// calls on the thread that made it, processing on an audio thread of its own.
// Its thread-check answers truthfully, so the plug-in can refuse calls made
// on the wrong thread, and it records what the plug-in asks of it.

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/plugin-factory.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace lwtest {

// Events to hand a plug-in, kept as bytes of whole CLAP events.
class ClapEventList {
public:
    // Room for plenty of events, so pushing on the audio thread never allocates.
    ClapEventList()
    {
        m_offsets.reserve(4096);
        m_bytes.reserve(4096 * 64);
    }
    void Add(const clap_event_header_t& e);
    void ParamValue(uint32_t time, uint32_t id, double value);
    void Midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2);
    void Clear() { m_offsets.clear(), m_bytes.clear(); }
    const clap_input_events_t* Input() { return &m_input; }
    // Everything the plug-in pushed.
    const clap_output_events_t* Output() { return &m_output; }
    size_t Size() const { return m_offsets.size(); }
    const clap_event_header_t* Get(size_t i) const
    {
        return reinterpret_cast<const clap_event_header_t*>(m_bytes.data() + m_offsets[i]);
    }

private:
    std::vector<size_t> m_offsets;
    std::vector<uint8_t> m_bytes;
    clap_input_events_t m_input{this, &Size, &GetAt};
    clap_output_events_t m_output{this, &Push};
    static uint32_t Size(const clap_input_events_t* l);
    static const clap_event_header_t* GetAt(const clap_input_events_t* l, uint32_t i);
    static bool Push(const clap_output_events_t* l, const clap_event_header_t* e);
};

class ClapHost {
public:
    ClapHost(); // loads the library; the calling thread is the main thread
    ~ClapHost();
    bool Loaded() const { return m_factory != nullptr; }

    // Makes and initialises a plug-in; null on failure.
    const clap_plugin_t* Create(const std::string& id);
    void Destroy(const clap_plugin_t* plugin);

    // Runs task on the host's audio thread and waits for it.
    void OnAudioThread(const std::function<void()>& task);

    template <typename T>
    static const T* Extension(const clap_plugin_t* p, const char* id)
    {
        return static_cast<const T*>(p->get_extension(p, id));
    }

    // Activates, starts processing on the audio thread, processes a mono
    // signal (silence for the instrument) in blocks with the events of each
    // block from events(start, n, list), and stops and deactivates.
    struct Rendered {
        std::vector<float> left, right;
        ClapEventList out;
        bool ok = false;
        int64_t latency = -1; // what the plug-in reported once active, if it has the extension
    };
    Rendered Render(const clap_plugin_t* p, const std::vector<float>& in, double rate, uint32_t block,
        const std::function<void(uint64_t start, uint32_t n, ClapEventList& list)>& events = nullptr);

    std::atomic<int> flushRequests{0}, rescans{0}, restartRequests{0};
    clap_host_t host{};

private:
    static const void* GetExtension(const clap_host_t* h, const char* id);
    void* m_library = nullptr;
    const clap_plugin_entry_t* m_entry = nullptr;
    const clap_plugin_factory_t* m_factory = nullptr;
    std::thread::id m_main;
    std::atomic<std::thread::id> m_audio{};
    clap_host_thread_check_t m_threadCheck{};
    clap_host_params_t m_params{};
};

} // namespace lwtest
