/*
 * Builds the route menus and carries route-button requests from the unit to the app through one
 * shared defaults key. The unit role writes "type|rect" using RouteRectText. The app role observes
 * that key, splits the value with ParseRouteRequest, and reads the rectangle with ParseRouteRect.
 * It then builds a menu from the JACK ports, hands it to the hook, and writes the empty string
 * back. The Bluetooth choice is one process-wide value: the Bluetooth menu sets it, and Offered
 * reads it whenever an input or output menu is built.
 */
#include "platform/CAudioRouteChooser.h"

#include "platform/AudioRouteTypes.h"
#include "sys/foundation/FourCC.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lw {

namespace {

// Placed only in front of the title of the entry that is the current choice.
constexpr const char* kCheck = "\u2713 ";

// Shared by every chooser in the process. It starts at 'all', so Offered lets both Bluetooth
// profiles through until the Bluetooth menu changes it.
std::atomic<int32_t> s_blueToothOptions{FourCC("all")};

std::string Number(double v)
{
    char text[32];
    // %.15g prints whole numbers without a fraction (10 prints "10"). It also keeps enough digits
    // for ParseRouteRect to read back nearly the same value.
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

// A strict reader of "{{x, y}, {w, h}}": blanks may follow each comma and
// surround the text, nothing else is accepted.
class RectReader {
public:
    explicit RectReader(std::string_view text) : m_text(text) {}
    bool Char(char c)
    {
        SkipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool Value(double* v)
    {
        SkipBlanks();
        // A number runs up to the next comma or closing brace. An empty field, or one longer than
        // 31 characters, fails before any conversion.
        const size_t end = m_text.find_first_of(",}", m_pos);
        if (end == std::string_view::npos || end == m_pos || end - m_pos > 31)
            return false;
        const std::string number(m_text.substr(m_pos, end - m_pos));
        char* stop = nullptr;
        *v = std::strtod(number.c_str(), &stop);
        // Trailing blanks before the separator are fine; anything else is not a number.
        while (stop && (*stop == ' ' || *stop == '\t'))
            ++stop;
        if (!stop || *stop != '\0' || !std::isfinite(*v))
            return false;
        // The position moves to the separator, not past it, so the next Char call consumes the
        // separator.
        m_pos = end;
        return true;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return m_pos == m_text.size();
    }

private:
    void SkipBlanks()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t'))
            ++m_pos;
    }
    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

std::string RouteRectText(const CRouteRect& r)
{
    return "{{" + Number(r.x) + ", " + Number(r.y) + "}, {" + Number(r.w) + ", " + Number(r.h) + "}}";
}

std::optional<CRouteRect> ParseRouteRect(std::string_view text)
{
    RectReader in(text);
    CRouteRect r;
    // The steps must succeed in order, and && stops at the first failure, after which r is
    // dropped. For example, "{{1, 2}, {3, 4}} x" fails only at AtEnd.
    if (in.Char('{') && in.Char('{') && in.Value(&r.x) && in.Char(',') && in.Value(&r.y) && in.Char('}') && in.Char(',')
        && in.Char('{') && in.Value(&r.w) && in.Char(',') && in.Value(&r.h) && in.Char('}') && in.Char('}') && in.AtEnd())
        return r;
    return std::nullopt;
}

std::optional<CRouteRequest> ParseRouteRequest(std::string_view value)
{
    const size_t bar = value.find('|');
    // The value must hold exactly one bar. "O|{{0, 0}, {0, 0}}" splits into "O" and the rectangle
    // text, while "O" or "O|a|b" give nothing. Either part may be empty.
    if (bar == std::string_view::npos || value.find('|', bar + 1) != std::string_view::npos)
        return std::nullopt;
    return CRouteRequest{std::string(value.substr(0, bar)), std::string(value.substr(bar + 1))};
}

int32_t CAudioRouteChooser::blueToothOptions()
{
    return s_blueToothOptions.load();
}

void CAudioRouteChooser::setBlueToothOptions(int32_t code)
{
    // Any code other than the four menu choices is ignored, and the current option stays.
    if (code == FourCC("off") || code == FourCC("a2dp") || code == FourCC("hfp") || code == FourCC("all"))
        s_blueToothOptions.store(code);
}

CAudioRouteChooser::CAudioRouteChooser(int32_t role, std::shared_ptr<CUserDefaults> defaults, CRouteChooserHooks* hooks,
    CJackRoutes* routes, std::vector<std::string> ourInputs, std::vector<std::string> ourOutputs)
    : m_role(role == FourCC("unit") ? role : FourCC("app"))
    , m_defaults(std::move(defaults))
    , m_hooks(hooks)
    , m_routes(routes)
    , m_ourInputs(std::move(ourInputs))
    , m_ourOutputs(std::move(ourOutputs))
{
    if (!m_defaults)
        return;
    // Clearing the key drops any request stored before this chooser existed. Only the app observes
    // the key; the unit only writes to it.
    m_defaults->SetObject(m_routeKey, CPlist(""));
    if (m_role == FourCC("app"))
        m_token = m_defaults->AddObserver(m_routeKey, [this](const std::string&) { RequestChanged(); });
}

CAudioRouteChooser::~CAudioRouteChooser()
{
    if (m_defaults && m_token)
        m_defaults->RemoveObserver(m_token);
}

void CAudioRouteChooser::open(std::string_view type, const CRouteRect& buttonFrame)
{
    if (m_role == FourCC("unit")) {
        // The unit never builds a menu. It only stores the request, which the app's observer picks
        // up.
        if (m_defaults)
            m_defaults->SetObject(m_routeKey, CPlist(std::string(type) + "|" + RouteRectText(buttonFrame)));
        return;
    }
    // The frame becomes text here and is parsed back, so a button pressed in the app takes the
    // same path as a request from the unit.
    open(type, RouteRectText(buttonFrame));
}

void CAudioRouteChooser::open(std::string_view type, std::string_view windowRect)
{
    // Only the app opens menus; in a unit this overload does nothing.
    if (m_role != FourCC("app"))
        return;
    // The app's view fills its window: window and view coordinates agree.
    chooseType(type, ParseRouteRect(windowRect).value_or(CRouteRect{}));
}

void CAudioRouteChooser::RequestChanged()
{
    // This runs only in the app with m_defaults set, because only then is the observer added.
    const std::optional<CPlist> value = m_defaults->ObjectForKey(m_routeKey);
    const std::string* text = value ? value->AsString() : nullptr;
    const std::optional<CRouteRequest> request = text ? ParseRouteRequest(*text) : std::nullopt;
    if (!request)
        return; // the empty request, or one that is none: left as it is
    // The key is cleared after the menu is handed to the hook, so pressing the same button again
    // stores a new value that fires the observer. That clearing write may notify again, but an
    // empty string parses to nothing and returns at the check above.
    open(request->type, request->rect);
    m_defaults->SetObject(m_routeKey, CPlist(""));
}

void CAudioRouteChooser::chooseType(std::string_view type, const CRouteRect& location)
{
    if (m_role != FourCC("app") || !m_hooks)
        return;
    // "O" and "A" both open the output menu. Any other type, including an empty one, does nothing.
    if (type == "O" || type == "A")
        m_hooks->ShowMenu(OutputMenu(location));
    else if (type == "I")
        m_hooks->ShowMenu(InputMenu(location));
    else if (type == "B")
        m_hooks->ShowMenu(BluetoothMenu(location));
    else if (type == "S")
        m_hooks->OpenSoundSettings();
}

// Ports that are not Bluetooth are always offered. Each Bluetooth profile is offered only when the
// option names it or is 'all', so 'off' hides both.
bool CAudioRouteChooser::Offered(const CAudioPortInfo& port) const
{
    const std::string type = AudioPortType(port.name, port.aliases, port.capture);
    const int32_t options = blueToothOptions();
    if (type == PortType::BluetoothA2DP)
        return options == FourCC("a2dp") || options == FourCC("all");
    if (type == PortType::BluetoothHFP)
        return options == FourCC("hfp") || options == FourCC("all");
    return true;
}

CRouteMenu CAudioRouteChooser::InputMenu(const CRouteRect& at)
{
    // A desktop shows the choices without a title, beside the button.
    CRouteMenu menu{"", "", at, {}};
    // Only our first input decides the check mark: its first connection counts as the current
    // device.
    const std::vector<std::string> current
        = m_routes && !m_ourInputs.empty() ? m_routes->Connections(m_ourInputs.front()) : std::vector<std::string>{};
    if (m_routes) {
        for (const CAudioPortInfo& port : m_routes->PhysicalPorts()) {
            if (!port.capture || !Offered(port))
                continue;
            const bool chosen = !current.empty() && current.front() == port.name;
            menu.entries.push_back({(chosen ? kCheck : "") + port.name,
                [routes = m_routes, ours = m_ourInputs, theirs = port.name] {
                    for (const std::string& input : ours)
                        routes->ConnectOnly(input, theirs);
                }});
        }
    }
    menu.entries.push_back({"Cancel", {}});
    // This entry captures this, so it may run only while the chooser exists. It opens the
    // Bluetooth menu at the same place.
    menu.entries.push_back({"Open Bluetooth Settings", [this, at] { chooseType("B", at); }});
    return menu;
}

CRouteMenu CAudioRouteChooser::OutputMenu(const CRouteRect& at)
{
    CRouteMenu menu{"", "", at, {}};
    if (m_routes) {
        // Each device's playback ports in stereo pairs (a lone last port
        // takes both our channels), in the server's order.
        std::vector<std::vector<std::string>> choices;
        std::string device;
        for (const CAudioPortInfo& port : m_routes->PhysicalPorts()) {
            if (port.capture || !Offered(port))
                continue;
            const std::string d = AudioPortDevice(port.name);
            // A new choice starts at a new device or once a pair is full. For example, a:p1, a:p2,
            // a:p3, b:p1 gives [a:p1, a:p2], [a:p3] and [b:p1].
            if (choices.empty() || d != device || choices.back().size() == 2)
                choices.emplace_back();
            device = d;
            choices.back().push_back(port.name);
        }
        for (const std::vector<std::string>& ports : choices) {
            bool chosen = !m_ourOutputs.empty();
            // A choice is checked when every output of ours has exactly one connection, with
            // output i going to port i mod size. With two outputs and a lone port, both must reach
            // that port. With no outputs of ours, nothing is checked.
            for (size_t i = 0; i < m_ourOutputs.size() && chosen; ++i) {
                const std::vector<std::string> now = m_routes->Connections(m_ourOutputs[i]);
                chosen = now.size() == 1 && now.front() == ports[i % ports.size()];
            }
            std::string title = ports.front();
            if (ports.size() > 1)
                title += " + " + ports[1].substr(ports[1].find(':') + 1);
            menu.entries.push_back({(chosen ? kCheck : "") + title, [routes = m_routes, ours = m_ourOutputs, ports] {
                for (size_t i = 0; i < ours.size(); ++i)
                    routes->ConnectOnly(ours[i], ports[i % ports.size()]);
            }});
        }
    }
    menu.entries.push_back({"Sound Settings", [this, at] { chooseType("S", at); }});
    menu.entries.push_back({"Cancel", {}});
    return menu;
}

CRouteMenu CAudioRouteChooser::BluetoothMenu(const CRouteRect& at)
{
    CRouteMenu menu{"Bluetooth devices",
        "Devices may support multiple options, and may require an off/on cycle to switch. Your device may couple input "
        "& output audio routes.",
        at, {}};
    // The entry matching the stored option gets the check mark. Each action only stores a new
    // option, which Offered applies when the next input or output menu is built.
    const int32_t current = blueToothOptions();
    const std::pair<const char*, const char*> choices[] = {{"off", "Off"}, {"a2dp", "Only speakers (+quality,-delay)"},
        {"hfp", "Mics/headsets (+fast,-quality)"}, {"all", "All"}};
    for (const auto& [code, title] : choices) {
        const int32_t c = FourCC(code);
        menu.entries.push_back({(c == current ? kCheck : "") + std::string(title), [c] { setBlueToothOptions(c); }});
    }
    menu.entries.push_back({"Cancel", {}});
    return menu;
}

} // namespace lw
