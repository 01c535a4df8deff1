// The controller frame: the start-up stages in either order, the parameter
// observer and its token, "allParameterValues", layout, and nothing that runs
// for a controller after it is gone.

#include "plugin/CAUAudioUnit.h"
#include "plugin/CUnitControllerBase.h"
#include "plugin/LarkwellComponents.h"
#include "sys/foundation/CMainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace lw;
using namespace lw::au;

namespace {

// Outlives each controller, so the "Exit" logged during destruction can still be checked.
struct Log {
    std::vector<std::string> events;
    std::vector<std::pair<uint64_t, float>> synced;
    // Set once any screen sync runs off the main thread.
    bool syncedOffMain = false;
};

// A controller with two parameters of its own that writes down what the
// frame asks of it.
class TestController final : public CUnitControllerBase {
public:
    explicit TestController(Log& log)
        : m_log(log)
    {
    }
    // Teardown runs here, while the derived object is still whole, so the frame's "Exit" reaches
    // this class's Act.
    ~TestController() override { Teardown(); }

    void Act(std::string_view event) override
    {
        m_log.events.emplace_back(event);
        // The parameter tree is built during the "Init Audio" stage, holding addresses 1 and 2.
        if (event == "Init Audio") {
            m_parameterTree = std::make_shared<AUParameterTree>(std::vector<std::shared_ptr<AUParameterNode>>{
                ParamGroupWithName("G", {ParamWithName("A", 1, 0, 1, AudioUnitParameterUnit::Generic),
                                            ParamWithName("B", 2, 0, 1, AudioUnitParameterUnit::Generic)})});
        }
    }
    void SyncUIForParam(uint64_t address, float value) override
    {
        m_log.synced.emplace_back(address, value);
        m_log.syncedOffMain |= !CMainQueue::Get().IsMainThread();
    }

    // No-op overrides; this test needs none of these actions.
    void cleanEngine() override {}
    void tapeSetState(int32_t) override {}
    void samplerFinishAll() override {}
    void samplerSetFluentPointersLoop() override {}
    bool sampleReadyForPlayVerbose(bool) override { return false; }
    bool samplerIsLooping() const override { return false; }
    void samplerPlayStart(float, bool) override {}
    void cursetSetModified() override {}
    void midiSelectPresetItem(int) override {}
    void midiSelectSampleItem(int) override {}

private:
    Log& m_log;
};

int Count(const Log& log, const std::string& event)
{
    return static_cast<int>(std::count(log.events.begin(), log.events.end(), event));
}

} // namespace

TEST(ControllerBase, InitFinalComesOnceAfterBothStagesInEitherOrder)
{
    CMainQueue::Get().AttachToCurrentThread();
    // Covers both start-up orders: view before the audio unit, and audio unit before the view.
    for (bool viewFirst : {true, false}) {
        Log log;
        {
            TestController c(log);
            if (viewFirst)
                c.loadViewIfNeeded();
            // The host may ask for the unit off the main thread.
            std::thread([&c] { ASSERT_NE(c.createAudioUnit(LarkwellDescription("aufx"), nullptr), nullptr); }).join();
            EXPECT_EQ(Count(log, "Init Final"), 0) << "the final stage runs on the main thread";
            // Repeated view loads count as one "Init View".
            c.loadViewIfNeeded();
            c.loadViewIfNeeded();
            CMainQueue::Get().Pump();
            // Calling checkInitFinal after both stages must not run the final stage a second time.
            c.checkInitFinal();
            CMainQueue::Get().Pump();
            EXPECT_EQ(Count(log, "Init Final"), 1);
            EXPECT_EQ(Count(log, "Init View"), 1);
            EXPECT_EQ(Count(log, "Init Audio"), 1);
            EXPECT_EQ(log.events.back(), "Init Final");
        }
        // The destructor logs "Exit" last.
        EXPECT_EQ(log.events.back(), "Exit");
    }
}

TEST(ControllerBase, OwnChangesAreNotEchoedHostChangesReachTheScreenOnTheMainThread)
{
    CMainQueue::Get().AttachToCurrentThread();
    Log log;
    TestController c(log);
    AUAudioUnit* unit = c.createAudioUnit(LarkwellDescription("aumu"), nullptr);
    CMainQueue::Get().Pump();
    // Drops syncs from start-up, so only the changes below are counted.
    log.synced.clear();

    // A change made by the controller itself updates the tree but is not synced back to its
    // screen.
    c.SendTouchToHostForParamI(1, 0.25f, true, true, true);
    CMainQueue::Get().Pump();
    EXPECT_TRUE(log.synced.empty()) << "the controller's own change came back to it";
    EXPECT_EQ(unit->parameterTree()->parameterWithAddress(1)->value(), 0.25f);

    // A host change from another thread is posted to the main queue rather than synced right away.
    std::thread([unit] { unit->parameterTree()->parameterWithAddress(2)->setValue(0.75f); }).join();
    EXPECT_TRUE(log.synced.empty()) << "nothing reaches the screen before the main queue runs";
    CMainQueue::Get().Pump();
    ASSERT_EQ(log.synced.size(), 1u);
    EXPECT_EQ(log.synced[0], (std::pair<uint64_t, float>{2, 0.75f}));
    EXPECT_FALSE(log.syncedOffMain);

    log.synced.clear();
    // "allParameterValues" syncs each parameter, two here, again on the main thread.
    std::thread([unit] { unit->notifyAllParameterValues(); }).join();
    CMainQueue::Get().Pump();
    EXPECT_EQ(log.synced.size(), 2u) << "every parameter is synchronised";
    EXPECT_FALSE(log.syncedOffMain);
}

TEST(ControllerBase, OnlyAChangedFrameIsABoundsChange)
{
    Log log;
    TestController c(log);
    // An empty frame counts as no change, so the starting frame is empty.
    c.setViewFrame({});
    EXPECT_EQ(Count(log, "View Bounds Change"), 0);
    c.setViewFrame({0, 0, 800, 600});
    c.setViewFrame({0, 0, 800, 600});
    // Setting the same frame twice counts once.
    EXPECT_EQ(Count(log, "View Bounds Change"), 1);
}

TEST(ControllerBase, NothingPostedForAControllerRunsAfterItIsGone)
{
    CMainQueue::Get().AttachToCurrentThread();
    Log log;
    auto c = std::make_unique<TestController>(log);
    AUAudioUnit* unit = c->createAudioUnit(LarkwellDescription("aufx"), nullptr);
    CMainQueue::Get().Pump();
    log.synced.clear();
    // A change from another thread posts the screen update, then the host
    // destroys the unit before the main queue runs.
    std::thread([unit] { unit->parameterTree()->parameterWithAddress(1)->setValue(0.5f); }).join();
    // The controller is destroyed while its screen update is still queued; the pump below must not
    // run it.
    c.reset();
    CMainQueue::Get().Pump();
    EXPECT_TRUE(log.synced.empty());
}
