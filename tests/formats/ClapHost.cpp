#include "formats/ClapHost.h"

#include <dlfcn.h>

#include <cstring>

namespace lwtest {

void ClapEventList::Add(const clap_event_header_t& e)
{
    m_offsets.push_back(m_bytes.size());
    const auto* b = reinterpret_cast<const uint8_t*>(&e);
    m_bytes.insert(m_bytes.end(), b, b + e.size);
    m_bytes.resize((m_bytes.size() + 7) & ~size_t{7}); // keep every event aligned
}

void ClapEventList::ParamValue(uint32_t time, uint32_t id, double value)
{
    clap_event_param_value_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
    e.param_id = id;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    Add(e.header);
}

void ClapEventList::Midi(uint32_t time, uint8_t status, uint8_t data1, uint8_t data2)
{
    clap_event_midi_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.data[0] = status;
    e.data[1] = data1;
    e.data[2] = data2;
    Add(e.header);
}

uint32_t ClapEventList::Size(const clap_input_events_t* l)
{
    return static_cast<uint32_t>(static_cast<const ClapEventList*>(l->ctx)->m_offsets.size());
}

const clap_event_header_t* ClapEventList::GetAt(const clap_input_events_t* l, uint32_t i)
{
    return static_cast<const ClapEventList*>(l->ctx)->Get(i);
}

bool ClapEventList::Push(const clap_output_events_t* l, const clap_event_header_t* e)
{
    auto* self = static_cast<ClapEventList*>(l->ctx);
    if (self->m_offsets.size() >= 4096 || self->m_bytes.size() + e->size + 8 > self->m_bytes.capacity())
        return false;
    self->Add(*e);
    return true;
}

ClapHost::ClapHost()
    : m_main(std::this_thread::get_id())
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "Larkwell test host";
    host.vendor = "Larkwell";
    host.url = "";
    host.version = "1";
    host.get_extension = &GetExtension;
    host.request_restart = [](const clap_host_t* h) { ++static_cast<ClapHost*>(h->host_data)->restartRequests; };
    host.request_process = [](const clap_host_t*) {};
    host.request_callback = [](const clap_host_t*) {};
    m_threadCheck.is_main_thread = [](const clap_host_t* h) {
        return static_cast<ClapHost*>(h->host_data)->m_main == std::this_thread::get_id();
    };
    m_threadCheck.is_audio_thread = [](const clap_host_t* h) {
        return static_cast<ClapHost*>(h->host_data)->m_audio.load() == std::this_thread::get_id();
    };
    m_params.rescan = [](const clap_host_t* h, clap_param_rescan_flags) { ++static_cast<ClapHost*>(h->host_data)->rescans; };
    m_params.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
    m_params.request_flush = [](const clap_host_t* h) { ++static_cast<ClapHost*>(h->host_data)->flushRequests; };

    m_library = dlopen(LARKWELL_CLAP_FILE, RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        return;
    m_entry = static_cast<const clap_plugin_entry_t*>(dlsym(m_library, "clap_entry"));
    if (!m_entry || !m_entry->init(LARKWELL_CLAP_FILE))
        return;
    m_factory = static_cast<const clap_plugin_factory_t*>(m_entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

ClapHost::~ClapHost()
{
    if (m_entry)
        m_entry->deinit();
    if (m_library)
        dlclose(m_library);
}

const void* ClapHost::GetExtension(const clap_host_t* h, const char* id)
{
    auto* self = static_cast<ClapHost*>(h->host_data);
    if (std::strcmp(id, CLAP_EXT_THREAD_CHECK) == 0)
        return &self->m_threadCheck;
    if (std::strcmp(id, CLAP_EXT_PARAMS) == 0)
        return &self->m_params;
    return nullptr;
}

const clap_plugin_t* ClapHost::Create(const std::string& id)
{
    const clap_plugin_t* p = m_factory ? m_factory->create_plugin(m_factory, &host, id.c_str()) : nullptr;
    if (p && !p->init(p)) {
        p->destroy(p);
        return nullptr;
    }
    return p;
}

void ClapHost::Destroy(const clap_plugin_t* plugin)
{
    plugin->destroy(plugin);
}

void ClapHost::OnAudioThread(const std::function<void()>& task)
{
    std::thread audio([this, &task] {
        m_audio = std::this_thread::get_id();
        task();
        m_audio = std::thread::id{};
    });
    audio.join();
}

ClapHost::Rendered ClapHost::Render(const clap_plugin_t* p, const std::vector<float>& in, double rate, uint32_t block,
    const std::function<void(uint64_t, uint32_t, ClapEventList&)>& events)
{
    Rendered r;
    if (!p->activate(p, rate, 1, block))
        return r;
    if (const auto* latency = Extension<clap_plugin_latency_t>(p, CLAP_EXT_LATENCY))
        r.latency = latency->get(p);
    r.left.resize(in.size());
    r.right.resize(in.size());
    OnAudioThread([&] {
        if (!p->start_processing(p))
            return;
        std::vector<float> input(block), left(block), right(block);
        ClapEventList list;
        for (size_t pos = 0; pos < in.size(); pos += block) {
            const auto n = static_cast<uint32_t>(std::min<size_t>(block, in.size() - pos));
            std::copy(in.begin() + static_cast<long>(pos), in.begin() + static_cast<long>(pos + n), input.begin());
            float* inPtr[1] = {input.data()};
            float* outPtr[2] = {left.data(), right.data()};
            clap_audio_buffer_t inBuffer{inPtr, nullptr, 1, 0, 0};
            clap_audio_buffer_t outBuffer{outPtr, nullptr, 2, 0, 0};
            list.Clear();
            if (events)
                events(pos, n, list);
            clap_process_t process{};
            process.steady_time = static_cast<int64_t>(pos);
            process.frames_count = n;
            process.audio_inputs = &inBuffer;
            process.audio_inputs_count = 1;
            process.audio_outputs = &outBuffer;
            process.audio_outputs_count = 1;
            process.in_events = list.Input();
            process.out_events = r.out.Output();
            if (p->process(p, &process) != CLAP_PROCESS_CONTINUE)
                return;
            std::copy(left.begin(), left.begin() + n, r.left.begin() + static_cast<long>(pos));
            std::copy(right.begin(), right.begin() + n, r.right.begin() + static_cast<long>(pos));
        }
        p->stop_processing(p);
        r.ok = true;
    });
    p->deactivate(p);
    return r;
}

} // namespace lwtest
