#include "sys/archive/PlistLimits.h"

namespace lw {

namespace {

// Recursion stops at the depth limit, so the stack holds at most
// limits.depth frames whatever the tree.
bool Walk(const CPlist& value, int depth, const PlistLimits& limits, uint64_t& values, std::string& error)
{
    if (++values > limits.values) {
        error = "holds more than " + std::to_string(limits.values) + " values";
        return false;
    }
    const CPlist::Dictionary* dictionary = value.AsDictionary();
    const CPlist::Array* array = value.AsArray();
    if (!dictionary && !array)
        return true;
    if (depth + 1 > limits.depth) {
        error = "is nested deeper than " + std::to_string(limits.depth) + " levels";
        return false;
    }
    if (dictionary) {
        for (const auto& [key, item] : *dictionary) {
            if (++values > limits.values) {
                error = "holds more than " + std::to_string(limits.values) + " values";
                return false;
            }
            if (!Walk(item, depth + 1, limits, values, error))
                return false;
        }
    } else {
        for (const CPlist& item : *array)
            if (!Walk(item, depth + 1, limits, values, error))
                return false;
    }
    return true;
}

} // namespace

bool WithinPlistLimits(const CPlist& value, const PlistLimits& limits, std::string& error)
{
    uint64_t values = 0;
    return Walk(value, 0, limits, values, error);
}

} // namespace lw
