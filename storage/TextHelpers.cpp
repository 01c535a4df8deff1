#include "storage/TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace lw {

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::string TrimWhiteSpace(std::string_view text)
{
    size_t a = 0, b = text.size();
    while (a < b && IsSpace(text[a]))
        ++a;
    while (b > a && IsSpace(text[b - 1]))
        --b;
    return std::string(text.substr(a, b - a));
}

std::vector<std::string> TrimmedComponentsGroupedByQuotes(std::string_view text, char separator, bool removeQuotes)
{
    std::vector<std::string> parts;
    std::string current;
    bool quoted = false;
    auto finish = [&] {
        std::string part = TrimWhiteSpace(current);
        if (!part.empty())
            parts.push_back(std::move(part));
        current.clear();
    };
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            if (!removeQuotes)
                current += c;
        } else if (c == separator && !quoted) {
            finish();
        } else {
            current += c;
        }
    }
    finish();
    return parts;
}

std::map<std::string, std::string> MutableDictionaryFromString(std::string_view text)
{
    std::map<std::string, std::string> result;
    for (const std::string& part : TrimmedComponentsGroupedByQuotes(text, ',', false)) {
        const auto pieces = TrimmedComponentsGroupedByQuotes(part, ':', true);
        if (pieces.size() == 2)
            result.insert_or_assign(pieces[0], pieces[1]);
        else if (pieces.size() == 1)
            result.insert_or_assign(pieces[0], std::string(1, '1'));
    }
    return result;
}

void SmartSplit(std::string_view text, std::string& first, std::string& second, bool useHyphen)
{
    const std::string t = TrimWhiteSpace(text);
    if (useHyphen) {
        if (const size_t hyphen = t.find('-'); hyphen != std::string::npos) {
            first = TrimWhiteSpace(std::string_view(t).substr(0, hyphen));
            second = TrimWhiteSpace(std::string_view(t).substr(hyphen + 1));
            return;
        }
    }
    size_t best = std::string::npos;
    double bestDistance = 0;
    const double middle = static_cast<double>(t.size()) / 2;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != ' ')
            continue;
        const double distance = std::abs(static_cast<double>(i) - middle);
        if (best == std::string::npos || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best == std::string::npos) {
        first = t;
        second.clear();
        return;
    }
    first = TrimWhiteSpace(std::string_view(t).substr(0, best));
    second = TrimWhiteSpace(std::string_view(t).substr(best + 1));
}

std::vector<size_t> IndexFromStrings(const std::vector<std::string>& strings)
{
    // Insertion by binary search after the last equal string, so ties keep
    // their order.
    std::vector<size_t> order;
    order.reserve(strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        const auto at = std::upper_bound(order.begin(), order.end(), i,
            [&strings](size_t a, size_t b) { return strings[a] < strings[b]; });
        order.insert(at, i);
    }
    return order;
}

std::string RandomString(int count, const std::vector<std::string>& words, std::string_view separator,
    std::mt19937& rng)
{
    std::string s;
    if (words.empty())
        return s;
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            s += separator;
        s += words[pick(rng)];
    }
    return s;
}

std::string SafeFileName(std::string_view text, std::string_view fallback)
{
    std::string name(text);
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '-';
    if (name.empty() || name == "." || name == "..")
        return std::string(fallback);
    return name;
}

std::string UpperCase(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::string LibraryItemName(std::string_view typed)
{
    std::string name = UpperCase(typed);
    std::replace(name.begin(), name.end(), '|', ' ');
    return name;
}

} // namespace lw
