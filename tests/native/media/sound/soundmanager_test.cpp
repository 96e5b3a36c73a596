#include "native/media/sound/soundmanager.h"

#include "native/media/sound/openal/soundbufferopenal.h"
#include "native/media/sound/openal/soundsourceopenal.h"
#include "native/media/sound/soundbuffer.h"
#include "native/media/sound/soundgroup.h"
#include "native/media/sound/soundsource.h"
#include "tests/native/core/file_fixture.h"
#include "tests/native/media/sound/sound_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace soundmanager_test {

using namespace sound_test;

// Stereo 16-bit at the device rate: the device mixes it unpanned, so output = samples x gain.
std::string toneWav(int frames, float amplitude) {
    WavLayout s;
    s.channels = 2;
    s.blockAlign = 4;
    s.data = pcm16(sine(frames, 2, amplitude));
    return buildWav(s);
}

class Manager : public DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        writeData("tone.wav", toneWav(4410, 10000.0f));
        writeData("other.wav", toneWav(4410, 5000.0f));
        writeData("media/sfx/shot.wav", toneWav(2205, 8000.0f));
    }
    SoundManager* manager() { return SoundManager::getInstance(); }
};

// Counts the finish events of sources while it lives.
struct FinishCounter {
    FinishCounter() {
        count = 0;
        event::registerCallback(EVENT_SOUND_SOURCE_FINISHED, &onFinish);
    }
    ~FinishCounter() { event::unregisterCallback(EVENT_SOUND_SOURCE_FINISHED, &onFinish); }
    static void onFinish(uint8_t, void*) { ++count; }
    static inline int count = 0;
};

TEST_F(Manager, RecordsASoundAndItsFinish) {
    FinishCounter finished;
    SoundSource* source = manager()->createSource("tone", nullptr, nullptr, "", true, false);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->getDuration(), 0.1f, 1e-4f);
    ASSERT_TRUE(runUntil([] { return FinishCounter::count > 0; }));
    EXPECT_EQ(source->getState(), SoundSource::ssFinished);
    EXPECT_EQ(finished.count, 1);
    source->release();
    const std::vector<int16_t> out = closeAndRecord();
    const auto [first, last] = signalSpan(out);
    ASSERT_GE(first, 0);
    EXPECT_NEAR(double(last - first), 4410.0, 50.0);
    EXPECT_NEAR(rms(out, size_t(first) + 100, size_t(last) - 100), 10000.0 / std::sqrt(2.0), 200.0);
}

// The engine on the loopback device: the test renders what plays (see LoopbackFixture).
class RenderedManager : public LoopbackFixture {
protected:
    void SetUp() override {
        LoopbackFixture::SetUp();
        writeData("tone.wav", toneWav(4410, 10000.0f));
    }
    SoundManager* manager() { return SoundManager::getInstance(); }
};

TEST_F(RenderedManager, GainsMultiplyMasterGroupAndDistance) {
    // One after another: master 0.5; a group at 0.5; a positioned member of a group with
    // distance 100 at 50 from the listener (1 - 0.5 + 0.3 = 0.8).
    manager()->setVolume(0.5f);
    SoundSource* a = manager()->createSource("tone", nullptr, nullptr, "", true, false);
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->getGain(), 0.5f);
    runFor(0.3f);
    manager()->setVolume(1.0f);
    SoundGroup* group = manager()->createGroup(4, 100.0f, 0.0f);
    group->setVolume(0.5f);
    SoundSource* b = manager()->createSource("tone", group, nullptr, "", true, false);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->getGain(), 0.5f);
    runFor(0.3f);
    group->setVolume(1.0f);
    const math::Vec2 at(30.0f, 40.0f);
    SoundSource* c = manager()->createSource("tone", group, &at, "", true, false);
    ASSERT_NE(c, nullptr);
    EXPECT_NEAR(c->getGain(), 0.8f, 1e-5f);
    runFor(0.3f);
    for (SoundSource* s : {a, b, c})
        s->release();
    manager()->destroyGroup(group);
    const std::vector<int16_t> out = closeAndRecord();
    // Three tones in order; their levels follow the gains.
    std::vector<std::pair<long, long>> spans;
    long start = -1;
    for (size_t f = 0; 2 * f + 1 < out.size(); ++f) {
        const bool loud = std::abs(out[2 * f]) > 64;
        if (loud && start < 0) start = long(f);
        if (start >= 0 && f - size_t(start) > 4000 && !loud) {
            bool quiet = true;
            for (size_t g = f; g < f + 200 && 2 * g < out.size(); ++g)
                quiet = quiet && std::abs(out[2 * g]) <= 64;
            if (quiet) {
                spans.push_back({start, long(f)});
                start = -1;
            }
        }
    }
    ASSERT_EQ(spans.size(), 3u);
    const double full = 10000.0 / std::sqrt(2.0);
    const double expected[] = {0.5, 0.5, 0.8};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rms(out, size_t(spans[i].first) + 200, size_t(spans[i].second) - 200) / full, expected[i],
                    0.03)
            << i;
}

TEST_F(RenderedManager, LoopPauseAndResume) {
    SoundSource* source = manager()->createSource("tone", nullptr, nullptr, "", false, false);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getState(), SoundSource::ssNone);
    EXPECT_TRUE(source->update()); // alive before it starts
    source->setLoop(true);
    // The output's position at each call: the pause and the play lengths between them.
    const long played = rendered();
    source->play();
    runFor(0.35f);
    EXPECT_TRUE(source->isPlaying()); // a looping static source never finishes
    const long paused = rendered();
    source->setPaused(true);
    runFor(0.3f);
    const long resumed = rendered();
    source->setPaused(false);
    runFor(0.2f);
    const long stopped = rendered();
    source->stop();
    source->release();
    const std::vector<int16_t> out = closeAndRecord();
    const auto [first, last] = signalSpan(out);
    ASSERT_GE(first, 0);
    // Loud from the play to the pause, silent until the resume, loud again until the stop: each
    // edge within one frame of its call (a frame renders 441 samples).
    long silentRun = 0, longest = 0;
    for (long f = first; f <= last; ++f) {
        silentRun = std::abs(out[2 * f]) <= 64 ? silentRun + 1 : 0;
        longest = std::max(longest, silentRun);
    }
    const double frame = 441.0;
    EXPECT_NEAR(double(first), double(played), frame);
    EXPECT_NEAR(double(longest), double(resumed - paused), frame);
    EXPECT_NEAR(double(last + 1 - first - longest), double((paused - played) + (stopped - resumed)),
                2 * frame);
}

// The longest run of near-silent frames between the first and the last loud frame.
long longestGap(const std::vector<int16_t>& out) {
    const auto [first, last] = signalSpan(out);
    long run = 0, longest = 0;
    for (long f = first; f >= 0 && f <= last; ++f) {
        run = std::abs(out[2 * f]) <= 64 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// A stream's refill runs in the frames' updates, which the rendered output waits for: a gap is the
// stream's own.
TEST_F(RenderedManager, StreamedLoopIsGaplessAndFinishesWithoutLoop) {
    writeData("music.wav", toneWav(44100, 9000.0f)); // 176,444 bytes: three reads
    SoundSource* looping = manager()->createSource("music", nullptr, nullptr, "", false, true);
    ASSERT_NE(looping, nullptr);
    ASSERT_TRUE(looping->getBuffer()->isStream());
    looping->setLoop(true);
    looping->play();
    runFor(2.6f);
    EXPECT_TRUE(looping->isPlaying());
    looping->stop();
    EXPECT_EQ(static_cast<SoundSourceOpenAL*>(looping)->getQueuedBuffers(), 0);
    looping->release();
    const std::vector<int16_t> out = closeAndRecord();
    const auto [first, last] = signalSpan(out);
    EXPECT_NEAR(double(last + 1 - first), 2.6 * 44100, 441.0); // played from the first frame to the stop
    EXPECT_LT(longestGap(out), 8);
}

TEST_F(RenderedManager, StreamedSourceFinishesOnce) {
    writeData("music.wav", toneWav(30000, 9000.0f));
    FinishCounter finished;
    SoundSource* source = manager()->createSource("music", nullptr, nullptr, "", true, true);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(runUntil([source] { return source->getState() == SoundSource::ssFinished; }));
    runFor(0.1f); // a second finish would come with the next updates
    EXPECT_EQ(finished.count, 1);
    source->release();
    const std::vector<int16_t> out = closeAndRecord();
    const auto [first, last] = signalSpan(out);
    EXPECT_NEAR(double(last - first), 30000.0, 60.0);
    EXPECT_LT(longestGap(out), 8);
}

// A stream over a content pack that is closed while it plays reads as ended: the source finishes.
TEST_F(Manager, StreamOfAClosedPackEnds) {
    test::makeZip(dir.file("cache/pack.zip"), {{"packed.wav", toneWav(88200, 9000.0f)}});
    file::Archive* pack = file::zipOpen(file::stCache, "pack.zip", false);
    ASSERT_NE(pack, nullptr);
    SoundSource* source = manager()->createSource("packed", nullptr, nullptr, "", true, true);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->getBuffer()->isStream());
    source->setLoop(true);
    runFor(0.3f);
    EXPECT_TRUE(source->isPlaying());
    ASSERT_TRUE(file::zipClose(pack, false));
    // The chunks read ahead still play; the loop cannot rewind the closed entry.
    EXPECT_TRUE(runUntil([source] { return source->getState() == SoundSource::ssFinished; }));
    source->release();
}

TEST_F(Manager, SourcesShareBuffersAndUnloadThem) {
    SoundSource* a = manager()->createSource("tone", nullptr, nullptr, "", false, false);
    SoundSource* b = manager()->createSource("tone", nullptr, nullptr, "", false, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getBuffer(), b->getBuffer());
    EXPECT_EQ(a->getBuffer()->getRefCount(), 3);
    EXPECT_EQ(manager()->getNumBuffers(), 1u);
    a->release();
    b->release();
    EXPECT_EQ(manager()->getNumBuffers(), 0u);

    // A kept buffer stays until removeBuffer; a playing one goes with its last source.
    SoundLoader* loader = SoundLoader::open("tone", "", file::stData, false);
    EXPECT_TRUE(manager()->preloadBuffer("tone", loader, true));
    EXPECT_TRUE(manager()->preloadBuffer("tone", loader, false)); // exists: unchanged
    loader->release();
    SoundSource* c = manager()->createSource("tone", nullptr, nullptr, "", true, false);
    c->release();
    EXPECT_EQ(manager()->getNumBuffers(), 1u);
    SoundSource* d = manager()->createSource("tone", nullptr, nullptr, "", true, false);
    manager()->removeBuffer("tone");
    EXPECT_EQ(manager()->getNumBuffers(), 1u);
    d->release();
    EXPECT_EQ(manager()->getNumBuffers(), 0u);
    test::LogCapture log;
    manager()->removeBuffer("tone");
    EXPECT_TRUE(log.contains("Fail to unload buffer with name 'tone', it's not found!"));
}

// The resource loader's worker reads buffer counts under the manager's lock: a source gives its
// buffer back only while it holds that lock.
TEST_F(Manager, ASourceReleasesItsBufferUnderTheManagersLock) {
    SoundSource* kept = manager()->createSource("tone", nullptr, nullptr, "", false, false);
    SoundSource* source = manager()->createSource("tone", nullptr, nullptr, "", false, false);
    ASSERT_TRUE(kept && source);
    SoundBuffer* buffer = kept->getBuffer();
    EXPECT_EQ(buffer->getRefCount(), 3);
    std::promise<void> held;
    std::vector<int> seen;
    std::thread worker([&] {
        task::ScopedLock lock(manager()->getLock());
        held.set_value();
        for (int i = 0; i < 20; ++i) {
            seen.push_back(buffer->getRefCount());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    held.get_future().wait();
    source->release(); // waits for the worker's lock
    worker.join();
    ASSERT_EQ(seen.size(), 20u);
    EXPECT_EQ(seen.front(), 3);
    EXPECT_EQ(seen.back(), 3);
    EXPECT_EQ(buffer->getRefCount(), 2);
    kept->release();
}

TEST_F(Manager, StreamsGetBuffersOfTheirOwn) {
    writeData("long.wav", toneWav(30000, 1000.0f));
    writeData("short.wav", toneWav(1000, 1000.0f));
    SoundSource* a = manager()->createSource("long", nullptr, nullptr, "", false, true);
    SoundSource* b = manager()->createSource("long", nullptr, nullptr, "", false, true);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->getBuffer(), b->getBuffer());
    EXPECT_EQ(std::string(a->getBuffer()->getName()).rfind("_stream_", 0), 0u);
    EXPECT_EQ(a->getDuration(), 0.0f);
    SoundSource* c = manager()->createSource("short", nullptr, nullptr, "", false, true);
    SoundSource* d = manager()->createSource("short", nullptr, nullptr, "", false, true);
    EXPECT_EQ(c->getBuffer(), d->getBuffer());
    EXPECT_STREQ(c->getBuffer()->getName(), "short");
    for (SoundSource* s : {a, b, c, d})
        s->release();
}

TEST_F(Manager, LimitsAndRefusals) {
    test::LogCapture log;
    std::vector<SoundSource*> sources;
    for (int i = 0; i < 32; ++i)
        sources.push_back(manager()->createSource("tone", nullptr, nullptr, "", false, false));
    EXPECT_EQ(std::count(sources.begin(), sources.end(), nullptr), 0);
    EXPECT_EQ(manager()->createSource("tone", nullptr, nullptr, "", false, false), nullptr);
    EXPECT_TRUE(log.contains("Couldn't create SoundSource because limit was reached (32)!"));
    sources.back()->release();
    sources.pop_back();
    SoundSource* again = manager()->createSource("tone", nullptr, nullptr, "", false, false);
    EXPECT_NE(again, nullptr);
    again->release();
    for (SoundSource* s : sources)
        s->release();

    log.clear();
    EXPECT_EQ(manager()->createSource("nothere", nullptr, nullptr, "", false, false), nullptr);
    EXPECT_TRUE(log.contains("Fail to load sound with name 'nothere'. Error is 'File not found'."));
    EXPECT_TRUE(
        log.contains("Couldn't create SoundSource because couldn't create buffer with name 'nothere'!"));
    EXPECT_EQ(manager()->createSource("", nullptr, nullptr, "", false, false), nullptr);
    EXPECT_TRUE(log.contains("Couldn't create SoundSource, name is invalid!"));
    const std::string tooLong(80, 'a');
    EXPECT_EQ(manager()->createSource(tooLong.c_str(), nullptr, nullptr, "", false, false), nullptr);

    log.clear();
    EXPECT_FALSE(SoundManager::init(1));
    EXPECT_TRUE(log.contains("Fail to initialize SoundManager instance, because there it's already exist!"));

    // Fire and forget from "media/sfx": the manager releases the source when it ends.
    EXPECT_TRUE(manager()->playSound("shot", nullptr, nullptr));
    EXPECT_EQ(manager()->getNumSources(), 1u);
    EXPECT_TRUE(runUntil([this] { return manager()->getNumSources() == 0u; }));
}

TEST_F(Manager, ASampleFormatOpenALCannotPlayIsRefusedWithoutAFatalReport) {
    WavLayout deep;
    deep.channels = 2;
    deep.bits = 24;
    deep.blockAlign = 6;
    deep.data = std::string(6 * 100, '\0');
    writeData("deep.wav", buildWav(deep));
    test::LogCapture log;
    test::AssertCapture asserts;
    SoundSource* source = manager()->createSource("deep", nullptr, nullptr, "", false, false);
    EXPECT_TRUE(log.contains("while filling buffer with name 'deep'"));
    for (const test::RaisedAssert& raised : asserts.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
    if (source) source->release();
}

TEST_F(Manager, BufferRegistryIsForceCollectedWhenFull) {
    std::vector<SoundSource*> held;
    for (int i = 0; i < 128; ++i) {
        const std::string name = "b" + std::to_string(1000 + i);
        writeData(name + ".wav", toneWav(10, 100.0f));
        SoundLoader* loader = SoundLoader::open(name.c_str(), "", file::stData, false);
        ASSERT_TRUE(manager()->preloadBuffer(name.c_str(), loader, i % 2 == 0));
        loader->release();
    }
    EXPECT_EQ(manager()->getNumBuffers(), 128u);
    SoundSource* playing = manager()->createSource("b1001", nullptr, nullptr, "", false, false);
    ASSERT_NE(playing, nullptr);
    // The next buffer first force-collects every buffer held only by the registry, kept or not.
    writeData("extra.wav", toneWav(10, 100.0f));
    SoundLoader* loader = SoundLoader::open("extra", "", file::stData, false);
    ASSERT_TRUE(manager()->preloadBuffer("extra", loader, false));
    loader->release();
    EXPECT_EQ(manager()->getNumBuffers(), 2u);
    // Names stay sorted.
    for (uint32_t i = 1; i < manager()->getNumBuffers(); ++i)
        EXPECT_LT(strcmp(manager()->getBufferAt(i - 1)->getName(), manager()->getBufferAt(i)->getName()), 0);
    playing->release();
}

TEST_F(Manager, DeactivationPausesOnlyPlayingSources) {
    SoundSource* playing = manager()->createSource("tone", nullptr, nullptr, "", true, false);
    SoundSource* paused = manager()->createSource("tone", nullptr, nullptr, "", true, false);
    SoundSource* idle = manager()->createSource("tone", nullptr, nullptr, "", false, false);
    playing->setLoop(true);
    paused->setPaused(true);
    event::send(EVENT_APP_DEACTIVATED, nullptr);
    EXPECT_FALSE(manager()->isActive());
    EXPECT_TRUE(playing->isPaused());
    EXPECT_EQ(manager()->createSource("tone", nullptr, nullptr, "", false, false), nullptr);
    event::send(EVENT_APP_ACTIVATED, nullptr);
    EXPECT_TRUE(playing->isPlaying());
    EXPECT_TRUE(paused->isPaused());
    EXPECT_EQ(idle->getState(), SoundSource::ssNone);
    for (SoundSource* s : {playing, paused, idle})
        s->release();
}

// A listener of the finish event may release the source inside the manager's update.
TEST_F(Manager, ASourceReleasedByItsFinishListenerIsSafe) {
    static SoundSource* held = nullptr;
    held = manager()->createSource("shot", nullptr, nullptr, "media/sfx", true, false);
    ASSERT_NE(held, nullptr);
    auto onFinish = [](uint8_t, void* data) {
        if (data == held) {
            held->release();
            held = nullptr;
        }
    };
    event::registerCallback(EVENT_SOUND_SOURCE_FINISHED, onFinish);
    EXPECT_TRUE(runUntil([] { return held == nullptr; }));
    event::unregisterCallback(EVENT_SOUND_SOURCE_FINISHED, onFinish);
    EXPECT_EQ(manager()->getNumSources(), 0u);
}

TEST(SourceRules, GroupsAndClamps) {
    // Gain and speed clamps of the device-independent source, with no device.
    struct Plain : SoundSource {
        Plain() : SoundSource(nullptr) {}
    } source;
    struct Case {
        float speed, expected;
    };
    for (const Case& c : {Case{3.0f, 2.0f}, Case{0.1f, 0.5f}, Case{1.5f, 1.5f}}) {
        source.setSpeed(c.speed);
        EXPECT_FLOAT_EQ(source.getSpeed(), c.expected);
    }
    source.setGain(1.5f);
    EXPECT_FLOAT_EQ(source.getGain(), 1.0f);
    EXPECT_TRUE(source.setState(SoundSource::ssNone)); // same state: no change
    SoundGroup noDistance(4, 0.0f, 0.5f);
    const math::Vec2 p(1.0f, 1.0f);
    EXPECT_FALSE(noDistance.canAddSource(&p));
    EXPECT_TRUE(noDistance.canAddSource(nullptr));
    noDistance.addSource(&source);
    EXPECT_FALSE(noDistance.canAddSource(nullptr)); // the delay runs
    noDistance.update(0.3f);
    EXPECT_FALSE(noDistance.canAddSource(nullptr));
    noDistance.update(0.3f);
    EXPECT_TRUE(noDistance.canAddSource(nullptr));
    noDistance.removeSource(&source);
    SoundGroup far(4, 100.0f, 0.0f);
    EXPECT_FLOAT_EQ(far.getDistanceFactor({0.0f, 0.0f}), 1.3f);
    EXPECT_FLOAT_EQ(far.getDistanceFactor({150.0f, 0.0f}), -0.2f);
    EXPECT_FLOAT_EQ(far.getDistanceFactor({100.0f, 0.0f}), 0.3f);
}

TEST_F(EngineFixture, DeviceRetryMakesTheManagerActive) {
    // Without a device the manager exists but is not available; the first activation retries.
    // The wave driver cannot write its file while a folder of that name is in the way.
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("alsoft_out.wav")));
    test::LogCapture log;
    ASSERT_TRUE(SoundManager::init(SoundManager::apiOpenAL));
    std::filesystem::remove(dir.file("alsoft_out.wav"));
    EXPECT_FALSE(SoundManager::isAvailable());
    EXPECT_TRUE(log.contains("Couldn't open OpenAL device!"));
    event::send(EVENT_APP_ACTIVATED, nullptr);
    EXPECT_TRUE(SoundManager::isAvailable());
    EXPECT_TRUE(SoundManager::getInstance()->isActive());
    SoundSource* source =
        SoundManager::getInstance()->createSource("none", nullptr, nullptr, "", false, false);
    EXPECT_EQ(source, nullptr); // refused for the missing file, not for activity
    EXPECT_TRUE(log.contains("Fail to load sound with name 'none'"));
    SoundManager::shutdown();
}

} // namespace soundmanager_test
