#include "native/core/vary.h"

#include "native/core/time.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vary_test {

namespace {

std::vector<std::string> gCalls;
std::vector<float> gSteps;

// Records its updates; destroy only counts, the test owns the object.
struct Obj : Vary {
    explicit Obj(std::string n) : name(std::move(n)) {}
    bool update(float dt) override {
        gCalls.push_back(name);
        gSteps.push_back(dt);
        return onUpdate ? onUpdate() : true;
    }
    void destroy() override { ++destroyed; }
    std::string name;
    std::function<bool()> onUpdate;
    int destroyed = 0;
};

vary::QueueInfo info(int capacity, float minStep, float maxStep, const char* name = "TEST_QUEUE") {
    vary::QueueInfo result{capacity, minStep, maxStep, {}};
    strncpy(result.name, name, sizeof(result.name) - 1);
    return result;
}

using Names = std::vector<std::string>;

Names queueNames(int index) {
    int count = -1;
    Vary** objects = vary::getObjects(index, &count);
    Names names;
    for (int i = 0; objects && i < count; ++i)
        names.push_back(static_cast<Obj*>(objects[i])->name);
    return names;
}

class VaryTest : public testing::Test {
protected:
    void SetUp() override {
        vary::init();
        gCalls.clear();
        gSteps.clear();
        ASSERT_TRUE(vary::createQueue(kQueue, info(8, 0.01f, 0.25f)));
    }
    void TearDown() override { vary::shutdown(); }

    void addAll(std::initializer_list<Obj*> objects) {
        for (Obj* object : objects)
            ASSERT_TRUE(vary::add(object, kQueue));
    }

    static constexpr int kQueue = 11;
    Obj a{"a"}, b{"b"}, c{"c"}, d{"d"};
};

// The frame rule: steps handed to one object, frame by frame.
struct FrameCase {
    const char* what;
    float minStep, maxStep;
    std::vector<float> frames;
    std::vector<std::vector<float>> steps; // per frame
};
// Names the case in test listings.
void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.what;
}

class VaryFrameRule : public testing::TestWithParam<FrameCase> {
protected:
    void SetUp() override { vary::init(); }
    void TearDown() override { vary::shutdown(); }
};

TEST_P(VaryFrameRule, GathersCapsAndDrops) {
    const FrameCase& c = GetParam();
    ASSERT_TRUE(vary::createQueue(0, info(4, c.minStep, c.maxStep)));
    Obj object("o");
    ASSERT_TRUE(vary::add(&object, 0));
    ASSERT_EQ(c.frames.size(), c.steps.size());
    for (size_t i = 0; i < c.frames.size(); ++i) {
        gSteps.clear();
        vary::update(c.frames[i]);
        ASSERT_EQ(gSteps.size(), c.steps[i].size()) << "frame " << i;
        for (size_t k = 0; k < gSteps.size(); ++k)
            EXPECT_FLOAT_EQ(gSteps[k], c.steps[i][k]) << "frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VaryFrameRule,
    testing::Values(
        FrameCase{"ShortFramesGather",
                  0.01f,
                  0.05f,
                  {0.004f, 0.004f, 0.004f, 0.004f, 0.004f, 0.004f},
                  {{}, {}, {0.012f}, {}, {}, {0.012f}}},
        FrameCase{"LongFrameCappedAppQueue", 0.01f, 0.05f, {0.3f, 0.02f}, {{0.05f}, {0.02f}}},
        FrameCase{"LongFrameCappedRootQueue", 0.01f, 0.25f, {0.3f}, {{0.25f}}},
        FrameCase{"OncePerSecond", 1.0f, 1.0f, {0.25f, 0.25f, 0.25f, 0.25f, 0.5f}, {{}, {}, {}, {1.0f}, {}}}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.what); });

// Speed gives the number of passes; a fraction shortens the last pass.
struct SpeedCase {
    const char* what;
    float speed;
    std::vector<float> steps; // for a frame of 0.02 s
};
// Names the case in test listings.
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << c.what;
}

class VarySpeed : public VaryTest, public testing::WithParamInterface<SpeedCase> {};

TEST_P(VarySpeed, RunsPasses) {
    vary::setSpeed(kQueue, GetParam().speed);
    EXPECT_FLOAT_EQ(vary::getSpeed(kQueue), GetParam().speed);
    addAll({&a});
    vary::update(0.02f);
    ASSERT_EQ(gSteps.size(), GetParam().steps.size());
    for (size_t k = 0; k < gSteps.size(); ++k)
        EXPECT_FLOAT_EQ(gSteps[k], GetParam().steps[k]);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VarySpeed,
    testing::Values(SpeedCase{"Normal", 1.0f, {0.02f}}, SpeedCase{"Double", 2.0f, {0.02f, 0.02f}},
                    SpeedCase{"Half", 0.5f, {0.01f}}, SpeedCase{"TwoAndAHalf", 2.5f, {0.02f, 0.02f, 0.01f}},
                    SpeedCase{"Zero", 0.0f, {}}, SpeedCase{"Negligible", 0.0009f, {}}),
    [](const testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.what); });

TEST_F(VaryTest, NonFiniteSpeedIsRefusedAndTheOldOneKept) {
    const float cases[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity()};
    addAll({&a});
    vary::setSpeed(kQueue, 2.0f);
    for (float speed : cases) {
        test::LogCapture log;
        gSteps.clear();
        vary::setSpeed(kQueue, speed);
        ASSERT_FLOAT_EQ(vary::getSpeed(kQueue), 2.0f) << speed; // an infinite speed would never end the frame
        EXPECT_TRUE(log.contains("Vary queue 11 keeps its speed: ")) << speed << ": " << log.text();
        vary::update(0.02f);
        EXPECT_EQ(gSteps.size(), 2u) << speed << ": the frame still runs two passes";
    }
}

TEST_F(VaryTest, SpeedThreeRunsWholePassesInOrder) {
    vary::setSpeed(kQueue, 3.0f);
    addAll({&a, &b});
    vary::update(0.02f);
    EXPECT_EQ(gCalls, (Names{"a", "b", "a", "b", "a", "b"}));
    for (float step : gSteps)
        EXPECT_FLOAT_EQ(step, 0.02f);
}

TEST_F(VaryTest, QueuesWithDifferentSpeedsRunInIndexOrderPerSweep) {
    ASSERT_TRUE(vary::createQueue(3, info(4, 0.01f, 0.25f)));
    vary::setSpeed(3, 2.0f);
    addAll({&a});
    ASSERT_TRUE(vary::add(&b, 3));
    vary::update(0.02f);
    EXPECT_EQ(gCalls, (Names{"b", "a", "b"}));
}

TEST_F(VaryTest, ZeroSpeedDropsTheGatheredTime) {
    addAll({&a});
    vary::setSpeed(kQueue, 0.0f);
    vary::update(0.02f);
    vary::setSpeed(kQueue, 1.0f);
    vary::update(0.004f); // alone below the minimum step
    EXPECT_TRUE(gSteps.empty());
}

// A restart drops what the queue gathered toward its next step: its steps count from then.
TEST_F(VaryTest, ARestartedQueueGathersItsNextStepAfresh) {
    vary::destroyQueue(kQueue);
    ASSERT_TRUE(vary::createQueue(kQueue, info(8, 1.0f, 1.0f)));
    addAll({&a});
    vary::update(0.75f);
    vary::restartStep(kQueue);
    vary::update(0.5f);
    EXPECT_TRUE(gSteps.empty()); // 1.25 s passed, 0.5 s since the restart
    vary::update(0.5f);
    ASSERT_EQ(gSteps.size(), 1u);
    EXPECT_FLOAT_EQ(gSteps[0], 1.0f);
    vary::restartStep(99); // a missing queue: nothing
}

TEST_F(VaryTest, TimeScaleMultipliesTheCappedStep) {
    vary::setTimeScale(kQueue, 2.0f);
    EXPECT_FLOAT_EQ(vary::getTimeScale(kQueue), 2.0f);
    addAll({&a});
    vary::update(0.3f);
    vary::update(0.02f);
    ASSERT_EQ(gSteps.size(), 2u);
    EXPECT_FLOAT_EQ(gSteps[0], 0.5f);
    EXPECT_FLOAT_EQ(gSteps[1], 0.04f);
}

TEST_F(VaryTest, PausedQueueGathersNothing) {
    addAll({&a});
    vary::setPaused(kQueue, true);
    for (int i = 0; i < 3; ++i)
        vary::update(0.004f);
    EXPECT_TRUE(gSteps.empty());
    EXPECT_EQ(vary::getUpdateTime("TEST_QUEUE"), 0.0f);
    vary::setPaused(kQueue, false);
    vary::update(0.004f);
    EXPECT_TRUE(gSteps.empty());
    vary::update(0.008f);
    ASSERT_EQ(gSteps.size(), 1u);
    EXPECT_FLOAT_EQ(gSteps[0], 0.012f);
}

TEST_F(VaryTest, UpdateTimeIsMeasuredPerQueue) {
    a.onUpdate = [] {
        int64_t start = kiv_time::getPerformanceCounter();
        while (kiv_time::getElapsedMsSince(start) < 2.0) {
        }
        return true;
    };
    addAll({&a});
    vary::update(0.02f);
    EXPECT_GE(vary::getUpdateTime("TEST_QUEUE"), 2.0f);
    EXPECT_GE(vary::getTotalUpdateTime(), vary::getUpdateTime("TEST_QUEUE"));
    EXPECT_EQ(vary::getUpdateTime("NO_SUCH_QUEUE"), 0.0f);
    EXPECT_EQ(vary::getUpdateTime(""), 0.0f);
    EXPECT_EQ(vary::getUpdateTime(nullptr), 0.0f);
    vary::update(0.001f); // not run: the statistic restarts at 0
    EXPECT_EQ(vary::getUpdateTime("TEST_QUEUE"), 0.0f);
}

TEST_F(VaryTest, ObjectReturningFalseIsRemovedAndDestroyed) {
    b.onUpdate = [] { return false; };
    addAll({&a, &b, &c});
    vary::update(0.02f);
    EXPECT_EQ(gCalls, (Names{"a", "b", "c"}));
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_EQ(b._getQueue(), -1);
    EXPECT_EQ(queueNames(kQueue), (Names{"a", "c"}));
}

TEST_F(VaryTest, ObjectRemovingItselfAndReturningFalseLeavesOthersAlone) {
    b.onUpdate = [this] {
        vary::remove(&b);
        return false;
    };
    addAll({&a, &b, &c});
    vary::update(0.02f);
    EXPECT_EQ(gCalls, (Names{"a", "b", "c"}));
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_EQ(queueNames(kQueue), (Names{"a", "c"}));
}

TEST_F(VaryTest, DeletingALaterObjectSkipsIt) {
    auto later = std::make_unique<Obj>("c");
    a.onUpdate = [&later] {
        later.reset();
        return true;
    };
    addAll({&a, &b, later.get()});
    vary::update(0.02f);
    EXPECT_EQ(gCalls, (Names{"a", "b"}));
    EXPECT_EQ(queueNames(kQueue), (Names{"a", "b"}));
}

TEST_F(VaryTest, RemovingAnEarlierObjectSkipsNoOne) {
    b.onUpdate = [this] {
        vary::remove(&a);
        return true;
    };
    addAll({&a, &b, &c});
    vary::update(0.02f);
    EXPECT_EQ(gCalls, (Names{"a", "b", "c"}));
    EXPECT_EQ(queueNames(kQueue), (Names{"b", "c"}));
    EXPECT_EQ(a.destroyed, 0); // removal hands the object back to its owner
}

TEST_F(VaryTest, ObjectAddedDuringAPassIsUpdatedInIt) {
    b.onUpdate = [this] {
        vary::add(&d, kQueue);
        return true;
    };
    addAll({&a, &b, &c});
    vary::update(0.02f);
    EXPECT_EQ(gCalls, (Names{"a", "b", "c", "d"}));
}

TEST_F(VaryTest, AddRefusesWhatItCannotHold) {
    ASSERT_TRUE(vary::createQueue(1, info(2, 0.01f, 0.25f)));
    EXPECT_FALSE(vary::add(nullptr, 1));
    EXPECT_FALSE(vary::add(&a, 2)); // no queue there
    EXPECT_FALSE(vary::add(&a, -1));
    EXPECT_FALSE(vary::add(&a, vary::kNumQueues));
    EXPECT_TRUE(vary::add(&a, 1));
    EXPECT_TRUE(vary::add(&b, 1));
    EXPECT_FALSE(vary::add(&c, 1)); // full
    EXPECT_EQ(c._getQueue(), -1);
    EXPECT_EQ(vary::getNumObjects(1), 2);
    EXPECT_EQ(vary::getCapacity(1), 2);
}

TEST_F(VaryTest, AddingAQueuedObjectElsewhereKeepsItWhereItIs) {
    ASSERT_TRUE(vary::createQueue(12, info(4, 0.01f, 0.25f)));
    ASSERT_TRUE(vary::add(&a, 12));
    EXPECT_TRUE(vary::add(&a, kQueue));
    EXPECT_EQ(a._getQueue(), 12);
    EXPECT_EQ(vary::getNumObjects(kQueue), 0);
    EXPECT_EQ(vary::getNumObjects(12), 1);
}

TEST_F(VaryTest, RemoveAndDestructorTakeObjectsOut) {
    addAll({&a, &b, &c});
    vary::remove(&b);
    EXPECT_EQ(b._getQueue(), -1);
    vary::remove(&b); // in no queue: nothing
    vary::remove(nullptr);
    EXPECT_EQ(queueNames(kQueue), (Names{"a", "c"}));
    {
        Obj temporary("t");
        ASSERT_TRUE(vary::add(&temporary, kQueue));
        Obj copy = temporary; // a copy is in no queue
        EXPECT_EQ(copy._getQueue(), -1);
    }
    EXPECT_EQ(queueNames(kQueue), (Names{"a", "c"}));
}

TEST_F(VaryTest, RemovingAnObjectMissingFromItsQueueAsserts) {
    addAll({&c});
    int count = 0;
    Vary** objects = vary::getObjects(kQueue, &count);
    ASSERT_EQ(count, 1);
    objects[0] = &d; // the queue lists d while c claims to be in it
    test::AssertCapture asserts;
    vary::remove(&c);
    EXPECT_TRUE(asserts.has("it != q.objects+q.numObjects"));
    EXPECT_EQ(c._getQueue(), -1);
    EXPECT_EQ(vary::getNumObjects(kQueue), 1);
    objects[0] = &c;
}

TEST_F(VaryTest, ClearAndDestroyDetachAndDestroyEveryObject) {
    addAll({&a, &b});
    vary::clearQueue(kQueue);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_EQ(a._getQueue(), -1);
    EXPECT_EQ(vary::getNumObjects(kQueue), 0);
    EXPECT_TRUE(vary::hasQueue(kQueue));
    addAll({&c});
    vary::destroyQueue(kQueue);
    EXPECT_EQ(c.destroyed, 1);
    EXPECT_FALSE(vary::hasQueue(kQueue));
    vary::destroyQueue(kQueue); // missing: nothing
    vary::clearQueue(kQueue);
}

TEST_F(VaryTest, DestroyThatDeletesALaterObjectDuringClearIsSafe) {
    auto later = std::make_unique<Obj>("c");
    struct Killer : Obj {
        using Obj::Obj;
        void destroy() override {
            ++destroyed;
            victim->reset();
        }
        std::unique_ptr<Obj>* victim = nullptr;
    } killer("k");
    killer.victim = &later;
    addAll({&a, &killer, later.get(), &d});
    vary::clearQueue(kQueue);
    EXPECT_EQ(killer.destroyed, 1);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(d.destroyed, 1);
    EXPECT_EQ(d._getQueue(), -1);
    EXPECT_EQ(vary::getNumObjects(kQueue), 0);
}

TEST_F(VaryTest, QueueDestroyedFromAnObjectsDestroyDuringClear) {
    struct Destroyer : Obj {
        using Obj::Obj;
        void destroy() override {
            ++destroyed;
            vary::destroyQueue(kQueue);
        }
    } destroyer("x");
    addAll({&a, &destroyer, &b});
    vary::clearQueue(kQueue);
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(destroyer.destroyed, 1);
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_FALSE(vary::hasQueue(kQueue));
}

TEST_F(VaryTest, QueueDestroyedByItsOwnObjectEndsThePass) {
    a.onUpdate = [] {
        vary::destroyQueue(kQueue);
        return true;
    };
    addAll({&a, &b});
    vary::update(0.02f);
    EXPECT_EQ(gCalls, Names{"a"});
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.destroyed, 1);
    EXPECT_FALSE(vary::hasQueue(kQueue));
    vary::update(0.02f);
    EXPECT_EQ(gCalls, Names{"a"});
}

TEST_F(VaryTest, CreateQueueChecksIndexNameAndDuplicates) {
    EXPECT_FALSE(vary::createQueue(-1, info(4, 0.01f, 0.25f)));
    EXPECT_FALSE(vary::createQueue(vary::kNumQueues, info(4, 0.01f, 0.25f)));
    EXPECT_FALSE(vary::hasQueue(-1));
    EXPECT_FALSE(vary::hasQueue(vary::kNumQueues));
    {
        test::AssertCapture asserts;
        EXPECT_FALSE(vary::createQueue(kQueue, info(4, 0.01f, 0.25f)));
        EXPECT_TRUE(asserts.has("!hasQueue(queue)"));
    }
    {
        test::AssertCapture asserts;
        vary::QueueInfo longName = info(4, 0.01f, 0.25f);
        memset(longName.name, 'Q', sizeof(longName.name)); // no terminator
        EXPECT_TRUE(vary::createQueue(4, longName));
        EXPECT_TRUE(asserts.has("strlen(info.name) < ARR_SZ(info.name)"));
    }
    EXPECT_TRUE(vary::createQueue(5, info(0, 0.01f, 0.25f)));
    EXPECT_FALSE(vary::add(&a, 5));
}

TEST_F(VaryTest, PropertiesOfAMissingQueueAreZero) {
    vary::setPaused(3, true);
    vary::setSpeed(3, 2.0f);
    vary::setTimeScale(3, 2.0f);
    EXPECT_EQ(vary::getSpeed(3), 0.0f);
    EXPECT_EQ(vary::getTimeScale(3), 0.0f);
    EXPECT_EQ(vary::getCapacity(3), 0);
    EXPECT_EQ(vary::getNumObjects(3), 0);
    int count = 7;
    EXPECT_EQ(vary::getObjects(3, &count), nullptr);
    EXPECT_EQ(count, 7);
    EXPECT_FLOAT_EQ(vary::getSpeed(kQueue), 1.0f);
    EXPECT_FLOAT_EQ(vary::getTimeScale(kQueue), 1.0f);
}

// The time scale follows its queue's life: a destroyed queue's scale is 0 and a queue made again in
// its place starts at 1, not at the scale of the one before.
TEST_F(VaryTest, TheTimeScaleFollowsItsQueue) {
    vary::setTimeScale(kQueue, 3.0f);
    vary::destroyQueue(kQueue);
    vary::setTimeScale(kQueue, 2.0f);
    struct Case {
        const char* what;
        int index;
        float scale;
    };
    const Case cases[] = {
        {"destroyed queue", kQueue, 0.0f},
        {"index below the table", -1, 0.0f},
        {"index past the table", vary::kNumQueues, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vary::getTimeScale(c.index), c.scale) << c.what;
    ASSERT_TRUE(vary::createQueue(kQueue, info(8, 0.01f, 0.25f)));
    EXPECT_EQ(vary::getTimeScale(kQueue), 1.0f);
    vary::setTimeScale(kQueue, 2.0f);
    addAll({&a});
    vary::update(0.1f);
    ASSERT_EQ(gSteps.size(), 1u);
    EXPECT_FLOAT_EQ(gSteps[0], 0.2f);
}

// Handlers.
int gHandlerCalls[40];
float gHandlerDt;

template <int N> void handler(float dt) {
    ++gHandlerCalls[N];
    gHandlerDt = dt;
}

template <int... N> std::vector<VaryHandlerFunc> handlers(std::integer_sequence<int, N...>) {
    return {&handler<N>...};
}

class VaryHandlerTest : public VaryTest {
protected:
    void SetUp() override {
        VaryTest::SetUp();
        std::fill(std::begin(gHandlerCalls), std::end(gHandlerCalls), 0);
    }
};

TEST_F(VaryHandlerTest, DrivesAFunctionUntilRemoved) {
    ASSERT_TRUE(vary::addVaryHandler(&handler<0>, kQueue));
    vary::update(0.02f);
    EXPECT_EQ(gHandlerCalls[0], 1);
    EXPECT_FLOAT_EQ(gHandlerDt, 0.02f);
    vary::removeVaryHandler(&handler<0>);
    EXPECT_EQ(vary::getNumObjects(kQueue), 0);
    vary::update(0.02f);
    EXPECT_EQ(gHandlerCalls[0], 1);
    vary::removeVaryHandler(&handler<0>);                   // gone: nothing
    ASSERT_TRUE(vary::addVaryHandler(&handler<0>, kQueue)); // may be added again
}

TEST_F(VaryHandlerTest, DuplicateFunctionAssertsAndStaysInItsFirstQueue) {
    ASSERT_TRUE(vary::createQueue(12, info(4, 0.01f, 0.25f)));
    ASSERT_TRUE(vary::addVaryHandler(&handler<1>, kQueue));
    test::AssertCapture asserts;
    EXPECT_TRUE(vary::addVaryHandler(&handler<1>, 12));
    EXPECT_TRUE(asserts.has("!\"Attempt to add duplicate handler to vary queue!\""));
    EXPECT_EQ(vary::getNumObjects(12), 0);
    vary::update(0.02f);
    EXPECT_EQ(gHandlerCalls[1], 1);
}

TEST_F(VaryHandlerTest, RefusesNullMissingQueueAndAFullList) {
    EXPECT_FALSE(vary::addVaryHandler(nullptr, kQueue));
    EXPECT_FALSE(vary::addVaryHandler(&handler<2>, 3)); // no queue: not kept in the list either
    ASSERT_TRUE(vary::createQueue(3, info(64, 0.01f, 0.25f)));
    std::vector<VaryHandlerFunc> funcs = handlers(std::make_integer_sequence<int, vary::kMaxHandlers + 1>());
    for (int i = 0; i < vary::kMaxHandlers; ++i)
        EXPECT_TRUE(vary::addVaryHandler(funcs[i], 3)) << i;
    EXPECT_FALSE(vary::addVaryHandler(funcs[vary::kMaxHandlers], 3));
    vary::removeVaryHandler(funcs[5]);
    EXPECT_TRUE(vary::addVaryHandler(funcs[vary::kMaxHandlers], 3));
}

TEST_F(VaryHandlerTest, ClearingTheQueueEndsTheHandler) {
    ASSERT_TRUE(vary::addVaryHandler(&handler<3>, kQueue));
    vary::clearQueue(kQueue);
    vary::update(0.02f);
    EXPECT_EQ(gHandlerCalls[3], 0);
    EXPECT_TRUE(vary::addVaryHandler(&handler<3>, kQueue)); // off the list too
}

TEST_F(VaryHandlerTest, RemovingAnUnlistedHandlerAssertsAndLogs) {
    test::AssertCapture asserts;
    test::LogCapture log;
    vary::_removeVaryHandler(new vary::VaryHandler(&handler<4>));
    EXPECT_TRUE(asserts.has("index >= 0"));
    EXPECT_TRUE(log.contains("Fail to remove VaryHandler!"));
}

TEST_F(VaryHandlerTest, HandlerMayRemoveItselfWhileCalled) {
    struct Self {
        static void run(float) {
            ++gHandlerCalls[6];
            vary::removeVaryHandler(&Self::run);
        }
    };
    ASSERT_TRUE(vary::addVaryHandler(&Self::run, kQueue));
    ASSERT_TRUE(vary::addVaryHandler(&handler<7>, kQueue));
    vary::update(0.02f);
    vary::update(0.02f);
    EXPECT_EQ(gHandlerCalls[6], 1);
    EXPECT_EQ(gHandlerCalls[7], 2);
}

// A queue of one kind refuses every other kind, a handler included, until the kind is lifted or
// the queue is made again.
TEST_F(VaryHandlerTest, AQueueOfOneKindRefusesEveryOtherKind) {
    struct Plain : Vary {
        bool update(float) override { return true; }
        void destroy() override {}
    } plain;
    const VaryAdmitFunc onlyObj = [](const Vary* v) { return dynamic_cast<const Obj*>(v) != nullptr; };
    const struct Case {
        const char* name;
        std::function<bool()> add;
        bool admitted;
    } cases[] = {
        {"an object of its kind", [this] { return vary::add(&a, kQueue); }, true},
        {"an object of another kind", [&plain] { return vary::add(&plain, kQueue); }, false},
        {"a handler", [] { return vary::addVaryHandler(&handler<8>, kQueue); }, false},
    };
    const std::string refusal = "Vary queue 11 (TEST_QUEUE) holds one kind of object: another is refused";
    test::AssertCapture asserts;
    for (const Case& c : cases) {
        vary::setAdmission(kQueue, onlyObj);
        test::LogCapture log;
        EXPECT_EQ(c.add(), c.admitted) << c.name;
        EXPECT_EQ(vary::getNumObjects(kQueue), c.admitted ? 1 : 0) << c.name;
        EXPECT_EQ(log.contains(refusal), !c.admitted) << c.name;
        vary::update(0.02f);
        EXPECT_EQ(gHandlerCalls[8], 0) << c.name;
        vary::clearQueue(kQueue);
        // Lifted, or the queue made again: every kind is taken, and the refused handler is not
        // left in the handler list.
        vary::setAdmission(kQueue, nullptr);
        EXPECT_TRUE(c.add()) << c.name << ", lifted";
        vary::clearQueue(kQueue);
        vary::setAdmission(kQueue, onlyObj);
        vary::destroyQueue(kQueue);
        ASSERT_TRUE(vary::createQueue(kQueue, info(8, 0.01f, 0.25f)));
        EXPECT_TRUE(c.add()) << c.name << ", a new queue";
        vary::clearQueue(kQueue);
    }
    EXPECT_TRUE(asserts.expressions().empty());
}

TEST(VaryLifecycle, ShutdownDestroysEverythingAndInitStartsEmpty) {
    vary::init();
    ASSERT_TRUE(vary::createQueue(0, info(24, 0.01f, 0.05f, "ENGINE_VARY_APP_QUEUE")));
    ASSERT_TRUE(vary::createQueue(31, info(4, 0.01f, 0.25f)));
    Obj a("a"), b("b");
    ASSERT_TRUE(vary::add(&a, 0));
    ASSERT_TRUE(vary::add(&b, 31));
    ASSERT_TRUE(vary::addVaryHandler(&handler<8>, 0));
    vary::shutdown();
    EXPECT_EQ(a.destroyed, 1);
    EXPECT_EQ(b.destroyed, 1);
    vary::init();
    EXPECT_FALSE(vary::hasQueue(0));
    ASSERT_TRUE(vary::createQueue(0, info(24, 0.01f, 0.05f)));
    EXPECT_TRUE(vary::addVaryHandler(&handler<8>, 0)); // the list was emptied
    vary::shutdown();
}

} // namespace

} // namespace vary_test
