// Writes the description of the LV2 bundle (manifest.ttl, larkwell.ttl and
// presets.ttl) from the unit's own parameter tree: names, ranges, defaults
// and value texts come from the code that the plug-in runs, and each factory
// preset is the state a unit has after selecting it, with the values of its
// control ports. Each kind offers the presets its own unit lists.
//
// Usage: larkwell-lv2-bundle FOLDER BINARY_NAME

#include "formats/lv2/Lv2Kinds.h"
#include "plugin/BindingSupport.h"
#include "plugin/CUnitController.h"
#include "plugin/LarkwellComponents.h"
#include "sys/assets/CAssets.h"
#include "sys/foundation/CMainQueue.h"

#include <cstdio>
#include <cctype>
#include <fstream>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace lw;
using namespace lw::lv2;

std::string Quoted(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

std::string GroupUri(const std::string& name)
{
    std::string symbol;
    for (char c : name)
        symbol += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "https://larkwell.net/lv2#" + symbol;
}

void WriteGroups(std::ostream& out, const au::AUParameterTree& tree)
{
    for (const auto& child : tree.children()) {
        const auto* g = dynamic_cast<const au::AUParameterGroup*>(child.get());
        if (!g)
            continue;
        out << "<" << GroupUri(g->identifier()) << ">\n    a pg:Group ;\n    lv2:symbol "
            << Quoted(GroupUri(g->identifier()).substr(GroupUri("").size())) << " ;\n    rdfs:label " << Quoted(g->displayName())
            << " .\n\n";
    }
}

void WritePlugin(std::ostream& out, const Lv2Kind& kind, const au::AUParameterTree& tree, const CSettings& defaults)
{
    const Lv2Ports ports(kind);
    out << "<" << kind.uri << ">\n"
        << "    a lv2:Plugin, " << (kind.audioIn ? "lv2:PitchPlugin" : "lv2:InstrumentPlugin") << ", doap:Project ;\n"
        << "    doap:name " << Quoted(kind.name) << " ;\n"
        << "    doap:license <https://spdx.org/licenses/GPL-3.0-or-later> ;\n"
        << "    doap:maintainer <https://larkwell.net/lv2#maker> ;\n"
        << "    lv2:project <https://larkwell.net/lv2> ;\n"
        << "    lv2:minorVersion " << LARKWELL_VERSION_MINOR << " ;\n"
        << "    lv2:microVersion " << LARKWELL_VERSION_PATCH << " ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable, opts:options ;\n"
        << "    opts:supportedOption bufsz:maxBlockLength ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    lv2:port [\n"
        << "        a lv2:InputPort, atom:AtomPort ;\n"
        << "        atom:bufferType atom:Sequence ;\n"
        << "        atom:supports " << (kind.midiIn ? "midi:MidiEvent, " : "") << "time:Position ;\n"
        << "        lv2:designation lv2:control ;\n"
        << "        lv2:index " << ports.events << " ;\n"
        << "        lv2:symbol \"events\" ;\n"
        << "        lv2:name \"" << (kind.midiIn ? "MIDI In" : "Transport") << "\"\n"
        << "    ]";
    if (kind.audioIn)
        out << ", [\n        a lv2:InputPort, lv2:AudioPort ;\n        lv2:index " << ports.audioIn
            << " ;\n        lv2:symbol \"in\" ;\n        lv2:name \"Voice In\"\n    ]";
    out << ", [\n        a lv2:OutputPort, lv2:AudioPort ;\n        lv2:index " << ports.outLeft
        << " ;\n        lv2:symbol \"out_l\" ;\n        lv2:name \"Out Left\"\n    ]"
        << ", [\n        a lv2:OutputPort, lv2:AudioPort ;\n        lv2:index " << ports.outRight
        << " ;\n        lv2:symbol \"out_r\" ;\n        lv2:name \"Out Right\"\n    ]"
        << ", [\n        a lv2:OutputPort, lv2:ControlPort ;\n        lv2:index " << ports.latency
        << " ;\n        lv2:symbol \"latency\" ;\n        lv2:name \"Latency\" ;\n"
        << "        lv2:designation lv2:latency ;\n"
        << "        lv2:portProperty lv2:reportsLatency, lv2:integer ;\n"
        << "        lv2:minimum 0 ;\n        lv2:maximum 65536 ;\n        units:unit units:frame\n    ]";

    // The tree's groups, so a host can show the parameters the way the unit sorts them.
    std::map<const au::AUParameter*, std::string> groupOf;
    for (const auto& child : tree.children())
        if (const auto* g = dynamic_cast<const au::AUParameterGroup*>(child.get()))
            for (const au::AUParameter* p : g->allParameters())
                groupOf[p] = GroupUri(g->identifier());
    uint32_t index = ports.firstParameter;
    for (const au::AUParameter* p : tree.parameters()) {
        const std::string symbol = FourCCString(static_cast<int32_t>(p->address()));
        const double def = std::clamp(defaults.GetAudioUnitValueByParameter(p->address()), p->minValue(), p->maxValue());
        out << ", [\n        a lv2:InputPort, lv2:ControlPort ;\n"
            << "        lv2:index " << index++ << " ;\n"
            << "        lv2:symbol " << Quoted(symbol) << " ;\n"
            << "        lv2:name " << Quoted(p->displayName()) << " ;\n"
            << (groupOf.count(p) ? "        pg:group <" + groupOf[p] + "> ;\n" : std::string())
            << "        lv2:default " << Number(def) << " ;\n"
            << "        lv2:minimum " << Number(p->minValue()) << " ;\n"
            << "        lv2:maximum " << Number(p->maxValue());
        // Port values are the unit's own parameter values (saved projects
        // hold them), mostly knob positions 0 ... 1; a unit is given only
        // where the value itself is in one.
        if (p->address() == static_cast<uint64_t>(static_cast<uint32_t>(FourCC("PiSh"))))
            out << " ;\n        units:unit units:oct";
        const auto& strings = p->valueStrings();
        if (strings.size() == 2 && strings[0] == "OFF" && strings[1] == "ON") {
            out << " ;\n        lv2:portProperty lv2:toggled";
        } else if (!strings.empty()) {
            out << " ;\n        lv2:portProperty lv2:integer, lv2:enumeration";
            for (size_t i = 0; i < strings.size(); ++i)
                out << " ;\n        lv2:scalePoint [ rdfs:label " << Quoted(strings[i]) << " ; rdf:value "
                    << Number(static_cast<double>(i)) << " ]";
        }
        out << "\n    ]";
    }
    out << " .\n\n";
}

// A URI fragment from a preset's name: letters and digits, the rest as '-'.
std::string Slug(const std::string& name)
{
    std::string slug;
    for (unsigned char c : name)
        slug += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '-';
    return slug;
}

// Turtle's long string: only a backslash or a run of three quotes needs care.
std::string LongString(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return "\"\"\"" + out + "\"\"\"";
}

// Each factory preset for each kind: its label and the full state a fresh
// unit of that kind has once it selected the preset. Units read the library
// from the shared defaults, so the generator gives them a fresh, empty home:
// the factory content alone, whatever the build machine's user has saved.
bool WritePresets(std::ostream& manifest, std::ostream& presets)
{
    char home[] = "/tmp/larkwell-bundle-XXXXXX";
    if (!::mkdtemp(home))
        return false;
    ::setenv("XDG_CONFIG_HOME", home, 1);
    ::setenv("XDG_DATA_HOME", home, 1);
    CMainQueue::Get().AttachToCurrentThread();
    bool ok = true;
    for (const Lv2Kind& k : kKinds) {
        std::shared_ptr<au::AUAudioUnit> unit = LoadLarkwellUnit(k.kind);
        CUnitController* controller = nullptr;
        if (unit)
            unit->requestViewController([&controller](au::AUViewController* v) { controller = dynamic_cast<CUnitController*>(v); });
        if (!controller) {
            ok = false;
            break;
        }
        for (const std::string& id : controller->presetsListedIDs()) {
            const std::string name = CPresetLibrary::Text(controller->PresetLibrary.Presets.Find(id)->Find("Preset"), "Name");
            if (name.empty() || !controller->PresetLibrary.presetItemSelect(id))
                continue;
            CMainQueue::Get().Pump();
            const std::optional<std::string> state = FullStateText(*unit);
            if (!state)
                continue;
            const std::string uri = std::string(k.uri) + "#preset-" + Slug(name);
            manifest << "<" << uri << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << k.uri << "> ;\n"
                     << "    rdfs:seeAlso <presets.ttl> .\n\n";
            presets << "<" << uri << ">\n    a pset:Preset ;\n    lv2:appliesTo <" << k.uri << "> ;\n"
                    << "    rdfs:label " << Quoted(name) << " ;\n";
            // Every control port's value too, so the host's controls show
            // what the unit plays once it loaded the preset.
            if (const au::AUParameterTree* tree = unit->parameterTree()) {
                const char* separator = "    lv2:port ";
                for (const au::AUParameter* p : tree->parameters()) {
                    presets << separator << "[ lv2:symbol " << Quoted(FourCCString(static_cast<int32_t>(p->address())))
                            << " ; pset:value " << Number(p->value()) << " ]";
                    separator = " ,\n        ";
                }
                presets << " ;\n";
            }
            presets << "    state:state [\n        <" << kStateKey << "> " << LongString(*state) << "\n    ] .\n\n";
        }
        unit.reset();
        CMainQueue::Get().Pump();
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return ok;
}

bool WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
    return static_cast<bool>(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FOLDER BINARY_NAME\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1], binary = argv[2];
    const char* prefixes =
        "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
        "@prefix bufsz: <http://lv2plug.in/ns/ext/buf-size#> .\n"
        "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
        "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
        "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
        "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
        "@prefix pg: <http://lv2plug.in/ns/ext/port-groups#> .\n"
        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
        "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
        "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
        "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
        "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n\n";

    std::ostringstream manifest;
    manifest << prefixes;
    for (const Lv2Kind& k : kKinds)
        manifest << "<" << k.uri << ">\n    a lv2:Plugin ;\n    lv2:binary <" << binary << "> ;\n"
                 << "    rdfs:seeAlso <larkwell.ttl> .\n\n";

    // The tree as the unit builds it, and the settings a fresh unit of each
    // kind starts from: its factory start preset over the built-in settings,
    // so a host's first values are the ones the unit already has.
    auto controller = std::make_unique<CUnitController>();
    const std::shared_ptr<au::AUParameterTree> tree = controller->InitParameterTree();
    const std::optional<CPlist> factory = CAssets::DictionaryFromDataSet("Settings");
    auto startSettings = [&factory](const Lv2Kind& k) {
        CSettings settings;
        const char* name = k.audioIn ? CUnitController::kStartPresetEffect : CUnitController::kStartPresetInstrument;
        const CPlist* presets = factory ? factory->Find("Presets") : nullptr;
        for (const auto& [id, record] : presets ? *presets->AsDictionary() : CPlist::Dictionary{}) {
            const CPlist* preset = record.Find("Preset");
            const CPlist* named = preset ? preset->Find("Name") : nullptr;
            if (named && named->AsString() && *named->AsString() == name)
                settings.Import(&record, false);
        }
        return settings;
    };
    std::ostringstream plugins;
    // Hosts show the maker as the plug-ins' vendor or author.
    plugins << prefixes << "@prefix foaf: <http://xmlns.com/foaf/0.1/> .\n\n"
            << "<https://larkwell.net/lv2#maker>\n    a foaf:Person ;\n    foaf:name \"Tarv\" ;\n"
            << "    foaf:homepage <https://larkwell.net> .\n\n"
            << "<https://larkwell.net/lv2>\n    a doap:Project ;\n    doap:name \"Larkwell\" ;\n"
            << "    doap:maintainer <https://larkwell.net/lv2#maker> .\n\n";
    WriteGroups(plugins, *tree);
    for (const Lv2Kind& k : kKinds)
        WritePlugin(plugins, k, *tree, startSettings(k));

    std::ostringstream presets;
    presets << prefixes << "@prefix owl: <http://www.w3.org/2002/07/owl#> .\n"
            << "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n"
            << "<" << kStateKey << ">\n    a rdf:Property, owl:DatatypeProperty ;\n"
            << "    rdfs:label \"full state\" ;\n"
            << "    rdfs:comment \"The unit's whole setting, as an XML property list.\" ;\n"
            << "    rdfs:range xsd:string .\n\n";
    if (!WritePresets(manifest, presets)) {
        std::fprintf(stderr, "%s: cannot load the unit to write its presets\n", argv[0]);
        return 1;
    }

    if (!WriteFile(folder + "/manifest.ttl", manifest.str()) || !WriteFile(folder + "/larkwell.ttl", plugins.str())
        || !WriteFile(folder + "/presets.ttl", presets.str())) {
        std::fprintf(stderr, "%s: cannot write into '%s'\n", argv[0], folder.c_str());
        return 1;
    }
    return 0;
}
