// What Larkwell weighs in a host that holds many of its plug-ins: each further
// instance stays small, and instances that come and go return everything.
// An instance's size is the private memory it makes resident (heap and
// stacks it touches, as a host's memory monitor shows it); what comes back
// is read from the allocator's heap in use (every arena), so it does not
// depend on what the allocator keeps cached for later.

#include "formats/Lv2Host.h"
#include "support/ProcessHome.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <memory>
#include <vector>

using namespace lwtest;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = false; // the sanitizer's allocator does not report through mallinfo2
#else
constexpr bool kOwnAllocator = true;
#endif

const std::string kEffect = "https://larkwell.net/lv2/effect";

double HeapMB() { return static_cast<double>(mallinfo2().uordblks) / 1e6; }

double PrivateResidentMB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("RssAnon:"))
            return std::stod(line.substr(8)) / 1e3; // kB
    return 0.0;
}

std::unique_ptr<Lv2Instance> Played(Lv2World& world)
{
    auto p = std::make_unique<Lv2Instance>(world, kEffect, 48000.0);
    if (p->ok()) {
        const std::vector<float> in(1024, 0.1f);
        std::vector<float> l, r;
        p->Run(in.data(), 1024, l, r);
    }
    return p;
}

} // namespace

TEST(PluginWeight, FurtherInstancesStaySmallAndGiveEverythingBack)
{
    if (!kOwnAllocator)
        GTEST_SKIP() << "heap figures need the C library's allocator (not a sanitizer build)";
    const ProcessHome home; // other tests' saved presets are not an instance's weight
    Lv2World world;
    auto first = Played(world);
    ASSERT_TRUE(first->ok());
    const double withOne = HeapMB(), residentWithOne = PrivateResidentMB();
    std::vector<std::unique_ptr<Lv2Instance>> more;
    for (int i = 0; i < 8; ++i)
        more.push_back(Played(world));
    const double perFurther = (PrivateResidentMB() - residentWithOne) / 8.0;
    EXPECT_LT(perFurther, 10.0) << "MB of private resident memory per further instance";
    std::printf("per further instance: %.2f MB resident, %.2f MB of heap\n", perFurther, (HeapMB() - withOne) / 8.0);
    more.clear();
    EXPECT_NEAR(HeapMB(), withOne, 0.1) << "MB still held after the further instances went";
}

TEST(PluginWeight, AThousandInstancesComeAndGoWithoutGrowth)
{
    if (!kOwnAllocator)
        GTEST_SKIP() << "heap figures need the C library's allocator (not a sanitizer build)";
    const ProcessHome home; // other tests' saved presets are not an instance's weight
    Lv2World world;
    // One instance stays, as in a session: what the first one loads for all
    // (the shared voice data, the libraries) is not counted as growth.
    auto session = Played(world);
    ASSERT_TRUE(session->ok());
    for (int i = 0; i < 3; ++i)
        Played(world);
    const double before = HeapMB();
    for (int i = 0; i < 1000; ++i)
        Played(world);
    EXPECT_LT((HeapMB() - before) * 1e6 / 1000.0, 64.0) << "bytes of heap kept per create/destroy cycle";
}
