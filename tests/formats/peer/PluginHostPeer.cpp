// A plain host process for the tests of what our plug-ins bring into a
// host: lilv and our CLAP host, and no JACK, codec or MIDI library of its
// own. It instantiates every kind of both plug-ins and runs audio through
// each, prints the files then mapped into the process (one path a line,
// the libraries among them), then "ready", and keeps the instances until its standard input
// closes. Exit status 0 when every instance loaded and ran.

#include "formats/ClapHost.h"
#include "formats/Lv2Host.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

int main()
{
    lwtest::Lv2World world;
    std::vector<std::unique_ptr<lwtest::Lv2Instance>> lv2;
    for (const char* uri :
        {"https://larkwell.net/lv2/effect", "https://larkwell.net/lv2/music-effect", "https://larkwell.net/lv2/instrument"}) {
        lv2.push_back(std::make_unique<lwtest::Lv2Instance>(world, uri));
        if (!lv2.back()->ok()) {
            std::fprintf(stderr, "plugin_host_peer: cannot instantiate %s\n", uri);
            return 1;
        }
        const std::vector<float> in(1024, 0.0f);
        std::vector<float> left, right;
        lv2.back()->Run(in.data(), static_cast<uint32_t>(in.size()), left, right);
    }

    lwtest::ClapHost host;
    if (!host.Loaded()) {
        std::fprintf(stderr, "plugin_host_peer: cannot load the CLAP plug-in\n");
        return 1;
    }
    std::vector<const clap_plugin_t*> clap;
    for (const char* id : {"net.larkwell.effect", "net.larkwell.music-effect", "net.larkwell.instrument"}) {
        const clap_plugin_t* p = host.Create(id);
        if (!p || !host.Render(p, std::vector<float>(1024, 0.0f), 44100.0, 256).ok) {
            std::fprintf(stderr, "plugin_host_peer: cannot run %s\n", id);
            return 1;
        }
        clap.push_back(p);
    }

    std::set<std::string> objects;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const size_t path = line.find('/');
        if (path != std::string::npos)
            objects.insert(line.substr(path));
    }
    for (const std::string& object : objects)
        std::printf("%s\n", object.c_str());
    std::printf("ready\n");
    std::fflush(stdout);

    while (std::getchar() != EOF) {
    }
    for (const clap_plugin_t* p : clap)
        host.Destroy(p);
    return 0;
}
