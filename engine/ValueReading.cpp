#include "engine/ValueReading.h"

#include "engine/Parameters.h"
#include "sys/foundation/FourCC.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>

namespace lw {

namespace {

// Longer texts are no value a person typed.
constexpr size_t kMaxText = 96;
constexpr size_t kMaxTokens = 8;

struct Token {
    bool isNumber;
    double number;
    std::string_view word; // upper case
};

struct Tokens {
    Token t[kMaxTokens];
    size_t n = 0;
    std::span<const Token> all() const { return {t, n}; }
};

// Upper case ASCII, a decimal comma as a point, the typographic minus,
// sharp, flat and non-breaking spaces as their plain forms.
size_t Normalise(std::string_view in, char* out)
{
    size_t k = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (k + 1 >= kMaxText)
            return 0;
        auto starts = [&](const char* s) { return in.substr(i).starts_with(s); };
        char c = in[i];
        if (starts("\xE2\x88\x92")) { // minus sign
            c = '-';
            i += 2;
        } else if (starts("\xE2\x99\xAF")) { // sharp
            c = '#';
            i += 2;
        } else if (starts("\xE2\x99\xAD")) { // flat
            c = 'B';
            i += 2;
        } else if (starts("\xC2\xA0")) { // no-break space
            c = ' ';
            i += 1;
        } else if (starts("\xE2\x80\xAF") || starts("\xE2\x80\x89")) { // narrow and thin spaces
            c = ' ';
            i += 2;
        } else if (c == ',') {
            c = '.';
        } else if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c == '\t' || c == '\n' || c == '\r') {
            c = ' ';
        }
        out[k++] = c;
    }
    return k;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return (c >= 'A' && c <= 'Z') || c == '#' || c == '&'; }

// Numbers (an optional sign, digits with at most one decimal point) and
// words (letters, '#', '&'; '%' stands alone). False on anything else.
bool Lex(std::string_view s, Tokens& tokens)
{
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        if (tokens.n == kMaxTokens)
            return false;
        Token& t = tokens.t[tokens.n++];
        const size_t start = i;
        const bool sign = s[i] == '+' || s[i] == '-';
        const size_t body = sign ? i + 1 : i;
        if (body < s.size() && (IsDigit(s[body]) || s[body] == '.')) {
            size_t j = body, digits = 0, points = 0;
            for (; j < s.size() && (IsDigit(s[j]) || s[j] == '.'); ++j)
                (s[j] == '.' ? points : digits) += 1;
            if (digits == 0 || points > 1)
                return false;
            double v = 0;
            const auto r = std::from_chars(s.data() + body, s.data() + j, v, std::chars_format::fixed);
            if (r.ec != std::errc() || r.ptr != s.data() + j || !std::isfinite(v))
                return false;
            t = {true, s[i] == '-' ? -v : v, {}};
            i = j;
        } else if (s[i] == '%') {
            t = {false, 0, s.substr(i, 1)};
            ++i;
        } else if (body < s.size() && IsWordChar(s[body])) {
            size_t j = body;
            while (j < s.size() && IsWordChar(s[j]))
                ++j;
            t = {false, 0, s.substr(start, j - start)}; // "-INF" keeps its sign
            i = j;
        } else {
            return false;
        }
    }
    return tokens.n > 0;
}

struct Unit {
    const char* word;
    double factor;
};
constexpr Unit kSeconds[] = {{"S", 1}, {"SEC", 1}, {"SECS", 1}, {"SECOND", 1}, {"SECONDS", 1}, {"MS", 0.001}};
constexpr Unit kDb[] = {{"DB", 1}};
constexpr Unit kHz[] = {{"HZ", 1}};
constexpr Unit kPercent[] = {{"%", 1}, {"PC", 1}, {"PERCENT", 1}};
constexpr Unit kSemitones[] = {{"ST", 1}, {"SEMI", 1}, {"SEMIS", 1}, {"SEMITONE", 1}, {"SEMITONES", 1},
    {"OCT", 12}, {"OCTAVE", 12}, {"OCTAVES", 12}, {"CENT", 0.01}, {"CENTS", 0.01}};

bool Is(const Token& t, std::initializer_list<const char*> words)
{
    if (t.isNumber)
        return false;
    for (const char* w : words)
        if (t.word == w)
            return true;
    return false;
}

// A number with or without one of its units, in the display unit.
std::optional<double> Amount(std::span<const Token> t, std::span<const Unit> units)
{
    if (t.empty() || !t[0].isNumber || t.size() > 2)
        return std::nullopt;
    if (t.size() == 1)
        return t[0].number;
    for (const Unit& u : units)
        if (!t[1].isNumber && t[1].word == u.word)
            return t[0].number * u.factor;
    return std::nullopt;
}

// Knob positions of a two-sided knob (the inverse of LeftRightKnob with its
// 22 steps): the amount 0 ... 1 on the right or the left side. An amount of 0
// sits at the dead zone's edge, so it keeps its side.
double RightSide(double amount) { return (12.0 + 10.0 * std::clamp(amount, 0.0, 1.0)) / 22.0; }
double LeftSide(double amount) { return (10.0 - 10.0 * std::clamp(amount, 0.0, 1.0)) / 22.0; }

std::optional<double> Indexed(std::span<const Token> t, int32_t address)
{
    const auto strings = ParameterValueStrings(address);
    const int last = static_cast<int>(strings.size()) - 1;
    if (t.size() == 1 && t[0].isNumber) {
        const double i = t[0].number;
        if (i != std::floor(i) || i < 0 || i > last)
            return std::nullopt;
        return i;
    }
    // The words joined by single spaces, compared with the value names.
    char joined[kMaxText];
    size_t k = 0;
    for (const Token& w : t) {
        if (w.isNumber)
            return std::nullopt;
        // Spaces between words the text ran together make the joined words
        // longer than the text: no value's name is that long.
        if (k + 1 + w.word.size() > sizeof(joined))
            return std::nullopt;
        if (k)
            joined[k++] = ' ';
        std::memcpy(joined + k, w.word.data(), w.word.size());
        k += w.word.size();
    }
    const std::string_view name(joined, k);
    for (int i = 0; i <= last; ++i) {
        const std::string_view s(strings[static_cast<size_t>(i)]);
        if (s.size() == name.size()
            && std::equal(s.begin(), s.end(), name.begin(), [](char a, char b) { return std::toupper(a) == b; }))
            return i;
    }
    if (address == FourCC("PiTr") || address == FourCC("PiCo")) {
        if (name == "YES" || name == "TRUE")
            return 1;
        if (name == "NO" || name == "FALSE")
            return 0;
    }
    if (address == FourCC("ScSh")) {
        // Flats for the sharps of the circle of fifths.
        constexpr std::pair<const char*, int> kFlats[] = {{"DB", 7}, {"EB", 9}, {"GB", 6}, {"AB", 8}, {"BB", 10}};
        for (const auto& [flat, index] : kFlats)
            if (name == flat)
                return index;
    }
    return std::nullopt;
}

// "OFF", or a level in dB (-range ... 0) of a knob that is off at 0.
std::optional<double> Level(std::span<const Token> t, double range)
{
    if (t.size() == 1 && Is(t[0], {"OFF", "-INF"}))
        return 0.0;
    if (t.size() == 2 && Is(t[0], {"-INF"}) && Is(t[1], {"DB"}))
        return 0.0;
    const auto db = Amount(t, kDb);
    if (!db)
        return std::nullopt;
    // The quietest level still sounds: above 0, which is off.
    return std::max(1.0 + *db / range, 1e-4);
}

// A side's word and a percentage, in either order: "TOP 50 %", "50 % top".
std::optional<double> SidePercent(std::span<const Token> t, std::initializer_list<const char*> side)
{
    if (t.empty())
        return std::nullopt;
    if (Is(t[0], side))
        return Amount(t.subspan(1), kPercent);
    if (Is(t.back(), side))
        return Amount(t.first(t.size() - 1), kPercent);
    return std::nullopt;
}

std::optional<double> ClipFlat(std::span<const Token> t)
{
    if (t.size() == 1 && Is(t[0], {"OFF"}))
        return 0.5;
    if (auto top = SidePercent(t, {"TOP"}))
        return RightSide(*top / 100);
    if (auto bottom = SidePercent(t, {"BOTTOM"}))
        return LeftSide(*bottom / 100);
    if (auto p = Amount(t, kPercent); p && *p == 0)
        return 0.5;
    return std::nullopt;
}

// "ADDITIVE", "MULTIPLICATIVE", "MAXIMUM", or the blend "ADD 70 % MUL 30 %"
// (the share of the other law decides; "MUL 30 %" alone reads the same).
std::optional<double> SynthesisMix(std::span<const Token> t)
{
    if (t.size() == 1 && Is(t[0], {"ADDITIVE", "ADD"}))
        return 0.5;
    if (t.size() == 1 && Is(t[0], {"MULTIPLICATIVE", "MUL"}))
        return 0.0;
    if (t.size() == 1 && Is(t[0], {"MAXIMUM", "MAX"}))
        return 1.0;
    std::optional<double> add, mul, max;
    size_t i = 0;
    while (i < t.size()) {
        const Token& w = t[i];
        if (w.isNumber || i + 1 >= t.size() || !t[i + 1].isNumber)
            return std::nullopt;
        const size_t n = i + 2 < t.size() && Is(t[i + 2], {"%"}) ? 3 : 2;
        const auto p = Amount(t.subspan(i + 1, n - 1), kPercent);
        auto& slot = Is(w, {"ADD"}) ? add : Is(w, {"MUL"}) ? mul : Is(w, {"MAX"}) ? max : add;
        if (!p || !Is(w, {"ADD", "MUL", "MAX"}) || slot)
            return std::nullopt;
        slot = *p / 100;
        i += n;
    }
    if (mul && max)
        return std::nullopt;
    if (mul)
        return LeftSide(std::clamp(*mul, 0.0, 1.0));
    if (max)
        return RightSide(std::clamp(*max, 0.0, 1.0));
    return std::nullopt;
}

// "OFF", or a strobe or slew time: "0.50 SL sec", "slew 0.5 s", "ST 250 ms".
std::optional<double> StroboSlew(std::span<const Token> t)
{
    if (t.size() == 1 && Is(t[0], {"OFF"}))
        return 0.5;
    int side = 0;
    std::optional<double> seconds;
    double factor = 1;
    bool unit = false;
    for (const Token& w : t) {
        if (w.isNumber) {
            if (seconds)
                return std::nullopt;
            seconds = w.number;
        } else if (Is(w, {"SL", "SLEW"}) && side == 0) {
            side = 1;
        } else if (Is(w, {"ST", "STROBE", "STROBO"}) && side == 0) {
            side = -1;
        } else {
            const Unit* u = std::find_if(std::begin(kSeconds), std::end(kSeconds),
                [&](const Unit& s) { return w.word == s.word; });
            if (u == std::end(kSeconds) || unit)
                return std::nullopt;
            factor = u->factor;
            unit = true;
        }
    }
    if (!seconds)
        return std::nullopt;
    const double s = *seconds * factor;
    if (side == 0)
        return s == 0 ? std::optional<double>(0.5) : std::nullopt;
    // Slew shows 2 e^2, strobe e^2 seconds.
    return side > 0 ? RightSide(std::sqrt(std::max(s, 0.0) / 2)) : LeftSide(std::sqrt(std::max(s, 0.0)));
}

// The value in the host's range, before clamping, that the tokens mean.
std::optional<double> Read(int32_t a, std::span<const Token> t)
{
    if (EqualizerBandOfAddress(static_cast<uint32_t>(a)) >= 0) {
        const auto db = Amount(t, kDb);
        return db ? std::optional<double>((*db + 12.0) / 24.0) : std::nullopt;
    }
    auto scaled = [](std::optional<double> v, double over, double plus = 0) {
        return v ? std::optional<double>(*v / over + plus) : std::nullopt;
    };
    switch (a) {
    case FourCC("Voco"):
    case FourCC("PiTr"):
    case FourCC("PiCo"):
    case FourCC("PiGe"):
    case FourCC("ScSh"): return Indexed(t, a);
    default: break;
    }
    const ParameterText knob = ParameterTextOfAddress(a);
    const double span = knob.text.span;
    switch (knob.text.law) {
    case ValueTextLaw::Plain: return std::nullopt;
    case ValueTextLaw::Percent: return scaled(Amount(t, kPercent), 100);
    case ValueTextLaw::ClipFlat: return ClipFlat(t);
    case ValueTextLaw::Skew: {
        const auto p = Amount(t, kPercent);
        if (!p)
            return std::nullopt;
        return *p > 0 ? RightSide(*p / 100) : *p < 0 ? LeftSide(-*p / 100) : 0.5;
    }
    case ValueTextLaw::SynthesisMix: return SynthesisMix(t);
    case ValueTextLaw::StroboSlew: return StroboSlew(t);
    case ValueTextLaw::Semitones: return scaled(Amount(t, kSemitones), span, (knob.lo + knob.hi) / 2);
    case ValueTextLaw::Octaves: return scaled(Amount(t, kSemitones), 12);
    case ValueTextLaw::Decibels: return scaled(Amount(t, kDb), span);
    case ValueTextLaw::Level: return Level(t, span);
    case ValueTextLaw::Hertz: return scaled(Amount(t, kHz), span);
    case ValueTextLaw::Seconds: return scaled(Amount(t, kSeconds), span);
    case ValueTextLaw::DelaySeconds: {
        // Shown as 1.99 v^2 + 0.01 seconds.
        const auto s = Amount(t, kSeconds);
        return s ? std::optional<double>(std::sqrt(std::max(*s - 0.01, 0.0) / 1.99)) : std::nullopt;
    }
    }
    return std::nullopt;
}

} // namespace

std::optional<float> ParameterValueFromText(uint64_t address, std::string_view text)
{
    const ParameterInfo* info = FindParameter(address);
    if (!info || text.size() >= kMaxText)
        return std::nullopt;
    char buffer[kMaxText];
    const size_t n = Normalise(text, buffer);
    Tokens tokens;
    if (n == 0 || !Lex(std::string_view(buffer, n), tokens))
        return std::nullopt;
    const std::optional<double> v = Read(info->address, tokens.all());
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return std::clamp(static_cast<float>(*v), info->minValue, info->maxValue);
}

} // namespace lw
