/*
 * Checks volume and speed ramps on a sound that makes no noise, and who owns them. Ramps are first
 * stepped directly against the sound, then given to it through handOver, after which the sound's
 * own update runs them. Ownership goes by reference counts, followed here with a subclass that
 * counts destructions.
 */
#include "native/game/gamesound/affectors/sound_affectors.h"

#include "tests/native/game/gamesound/gamesound_test_util.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A sound that only keeps its values.
struct QuietSound : GameSound {
    // The object deletes itself, so it has to be made with new and must not be used after its last
    // release.
    void destroy() override { delete this; }
    float getDuration() override { return 1.0f; }
    void onStateChanged(int) override {}
    void applyVolume(float) override {}
    void applySpeed(float) override {}
};

class SoundAffectors : public gamesound_test::GameSoundFixture {};

struct CountedVolume : VolumeAffector {
    using VolumeAffector::VolumeAffector;
    ~CountedVolume() override { ++destroyed; }
    // Shared by all instances and kept between tests, so a test sets it to 0 before counting.
    static inline int destroyed = 0;
};

TEST_F(SoundAffectors, RampsAtAFixedStep) {
    struct Case {
        const char* name;
        GameSound::Affector* affector;
        bool speed;
        std::vector<float> values; // after each 0.1 s step, from volume and speed 0.5
    } cases[] = {
        {"volume 1 to 0 over 0.4 s", new VolumeAffector(0, 0.4f, 1, 0), false, {0.75f, 0.5f, 0.25f, 0}},
        {"speed, late start", new SpeedAffector(0.2f, 0.4f, 1, 2), true, {0.5f, 1, 1.5f, 2}},
        {"start = end", new VolumeAffector(0.2f, 0.2f, 0, 0.8f), false, {0.5f, 0.8f}},
    };
    for (const Case& c : cases) {
        auto* sound = new QuietSound();
        sound->setVolume(0.5f);
        sound->setSpeed(0.5f);
        for (size_t i = 0; i < c.values.size(); ++i) {
            const bool keeps = c.affector->update(sound, 0.1f);
            EXPECT_NEAR(c.speed ? sound->getSpeed() : sound->getVolume(), c.values[i], 1e-5f)
                << c.name << " " << i;
            // A ramp may write only its own value; the other has to keep the 0.5 set above.
            EXPECT_FLOAT_EQ(c.speed ? sound->getVolume() : sound->getSpeed(), 0.5f)
                << c.name << ": the other";
            EXPECT_EQ(keeps, i + 1 < c.values.size()) << c.name << " " << i;
        }
        // A count of 0 shows that update kept no reference to the affector.
        EXPECT_EQ(c.affector->release(), 0);
        sound->release();
    }
}

TEST_F(SoundAffectors, AClonedRampContinuesWithItsOwnCount) {
    auto* ramp = new VolumeAffector(0, 1, 0, 1);
    auto* sound = new QuietSound();
    ramp->update(sound, 0.5f);
    // Raises the source to two references so that the copy's count of 1 proves the count is not
    // cloned. It is why the source is released twice below.
    ramp->retain();
    auto* copy = static_cast<VolumeAffector*>(ramp->clone());
    EXPECT_EQ(copy->getRefCount(), 1);
    EXPECT_FLOAT_EQ(copy->getTimeRange().getTime(), 0.5f);
    copy->update(sound, 0.25f);
    EXPECT_FLOAT_EQ(sound->getVolume(), 0.75f);
    copy->release();
    ramp->release();
    ramp->release();
    sound->release();
}

TEST_F(SoundAffectors, AHandedOverEffectEndsWithTheSoundOrWhenItFinishes) {
    CountedVolume::destroyed = 0;
    auto* sound = new QuietSound();
    EXPECT_TRUE(sound_affectors::handOver(sound, new CountedVolume(0, 0.2f, 1, 0)));
    EXPECT_EQ(sound->getNumAffectors(), 1u);
    EXPECT_EQ(CountedVolume::destroyed, 0);
    sound->play();
    sound->update(0.1f);
    sound->update(0.1f);
    EXPECT_EQ(sound->getNumAffectors(), 0u);
    EXPECT_EQ(CountedVolume::destroyed, 1) << "the maker's reference went with the hand-over";

    // Drops the playing list's reference and the test's own together.
    GameSound::remove(sound);

    auto* other = new QuietSound();
    EXPECT_TRUE(sound_affectors::handOver(other, new CountedVolume(0, 5, 1, 0)));
    // The sound never played and the ramp had 5 s to go, so only the sound's end can destroy it.
    other->release();
    EXPECT_EQ(CountedVolume::destroyed, 2) << "ends with the sound";

    EXPECT_FALSE(sound_affectors::handOver(nullptr, new CountedVolume(0, 1, 1, 0)));
    EXPECT_EQ(CountedVolume::destroyed, 3) << "refused: destroyed, not leaked";
}

} // namespace
