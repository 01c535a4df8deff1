#pragma once
// The least a CLAP host gives a plug-in: a host record whose callbacks do
// nothing, and the plug-in factory of a loaded binary.

#include <clap/entry.h>
#include <clap/plugin-factory.h>

namespace lwbench {

struct ClapHost {
    const clap_plugin_factory_t* factory = nullptr;
    clap_host_t host{};

    // entry: the binary's clap_entry (null when it has none); path: its file.
    ClapHost(const clap_plugin_entry_t* entry, const char* path)
    {
        if (!entry || !entry->init(path))
            return;
        factory = static_cast<const clap_plugin_factory_t*>(entry->get_factory(CLAP_PLUGIN_FACTORY_ID));
        host.clap_version = CLAP_VERSION;
        host.name = host.vendor = host.url = host.version = "bench";
        host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
        host.request_restart = host.request_process = host.request_callback = [](const clap_host_t*) {};
    }
};

} // namespace lwbench
