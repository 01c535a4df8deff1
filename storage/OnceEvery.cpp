#include "storage/OnceEvery.h"

#include "sys/foundation/CHostClock.h"

#include <array>
#include <functional>
#include <string_view>

namespace lw {

namespace {

struct Slot {
    uintptr_t key = 0;
    double next = 0;
};

std::array<Slot, 100> g_slots;
size_t g_used = 0;

} // namespace

bool OnceEveryAt(double now, double interval, uintptr_t key)
{
    Slot* slot = nullptr;
    for (size_t i = 0; i < g_used && !slot; ++i)
        if (g_slots[i].key == key)
            slot = &g_slots[i];
    if (!slot) {
        if (g_used == g_slots.size())
            return false;
        slot = &g_slots[g_used++];
        *slot = Slot{key, 0};
    }
    const double d = now - slot->next;
    if (d < interval)
        return false;
    slot->next = d > 2 * interval ? now : slot->next + interval;
    return true;
}

bool OnceEvery(double interval, uintptr_t key, const char* file, unsigned line)
{
    if (key == 0) {
        // A site is its file and line; never 0 itself.
        key = std::hash<std::string_view>{}(file) ^ (static_cast<uintptr_t>(line) << 1) ^ 1;
    }
    return OnceEveryAt(CHostClock::Seconds(), interval, key);
}

} // namespace lw
