// The parameter tree of the audio-unit interface on its own: originator
// tokens, observer places, removal while another thread sets values, and the
// texts of a tree without a unit behind it.

#include "sys/au/AUParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace lw::au;

namespace {

std::shared_ptr<AUParameterTree> SmallTree()
{
    return std::make_shared<AUParameterTree>(std::vector<std::shared_ptr<AUParameterNode>>{
        std::make_shared<AUParameterGroup>("g", "G", std::vector<std::shared_ptr<AUParameterNode>>{
            std::make_shared<AUParameter>("a", "A", 10, 0.0f, 1.0f, AudioUnitParameterUnit::Generic),
            std::make_shared<AUParameter>("m", "Mode", 11, 0.0f, 2.0f, AudioUnitParameterUnit::Indexed,
                std::vector<std::string>{"LOW", "MID", "HIGH"}),
        })});
}

} // namespace

TEST(AUParameterTree, ObserversHearEveryChangeButTheirOwn)
{
    auto tree = SmallTree();
    int heardByA = 0, heardByB = 0;
    const auto a = tree->tokenByAddingParameterObserver([&](const AUParameterAutomationEvent&) { ++heardByA; });
    const auto b = tree->tokenByAddingParameterObserver([&](const AUParameterAutomationEvent&) { ++heardByB; });
    AUParameter* p = tree->parameterWithAddress(10);
    p->setValue(0.5f, a, 0, AUParameterAutomationEventType::Value);
    EXPECT_EQ(heardByA, 0);
    EXPECT_EQ(heardByB, 1);
    p->setValue(0.7f);
    EXPECT_EQ(heardByA, 1);
    EXPECT_EQ(heardByB, 2);
    EXPECT_EQ(p->value(), 0.7f);
    tree->removeParameterObserverWithToken(b);
    p->setValue(0.1f);
    EXPECT_EQ(heardByB, 2);
    EXPECT_EQ(tree->parameterWithAddress(12), nullptr);
}

TEST(AUParameterTree, ObserverPlacesAreLimitedAndFreedOnRemoval)
{
    auto tree = SmallTree();
    std::vector<AUParameterObserverToken> tokens;
    for (size_t i = 0; i < AUParameterTree::kMaxObservers; ++i)
        tokens.push_back(tree->tokenByAddingParameterObserver([](const AUParameterAutomationEvent&) {}));
    EXPECT_EQ(tree->tokenByAddingParameterObserver([](const AUParameterAutomationEvent&) {}), nullptr);
    tree->removeParameterObserverWithToken(tokens[3]);
    EXPECT_NE(tree->tokenByAddingParameterObserver([](const AUParameterAutomationEvent&) {}), nullptr);
}

TEST(AUParameterTree, RemovalWaitsForACallInProgress)
{
    auto tree = SmallTree();
    std::atomic<bool> inside{false}, release{false}, finished{false};
    const auto token = tree->tokenByAddingParameterObserver([&](const AUParameterAutomationEvent&) {
        inside = true;
        while (!release)
            std::this_thread::yield();
        finished = true;
    });
    std::thread setter([&] { tree->parameterWithAddress(10)->setValue(1.0f); });
    while (!inside)
        std::this_thread::yield();
    std::thread remover([&] { tree->removeParameterObserverWithToken(token); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the remover is waiting by now
    release = true;
    remover.join();
    EXPECT_TRUE(finished) << "the observer was removed while it still ran";
    setter.join();
}

TEST(AUParameterTree, TextsWithoutAUnitUseTheValueStrings)
{
    auto tree = SmallTree();
    AUParameter* mode = tree->parameterWithAddress(11);
    const float high = 2.2f, low = -5.0f;
    EXPECT_EQ(mode->stringFromValue(&high), "HIGH");
    EXPECT_EQ(mode->stringFromValue(&low), "LOW");
    const float half = 0.5f;
    EXPECT_EQ(tree->parameterWithAddress(10)->stringFromValue(&half), "0.5");
    EXPECT_EQ(tree->parameters().size(), 2u);
}
