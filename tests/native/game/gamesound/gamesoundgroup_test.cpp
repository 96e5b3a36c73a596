/*
 * Checks what a sound group permits and how it shapes the gain of its members. A test loads groups
 * and sounds from one small config, then creates sounds by template name; a null result is the
 * group's refusal. Time moves only through the fixture's frames of 10 ms, and a changed volume
 * reaches the sound's source when a frame runs, so gain checks are preceded by one. Groups live in
 * static storage shared by the tests and cleared by the fixture, while each created sound is
 * released or removed in the test itself.
 */
#include "native/game/gamesound/gamesoundgroup.h"

#include "native/game/gamesound/single/gamesoundsingle.h"
#include "native/media/sound/soundsource.h"
#include "tests/native/game/gamesound/gamesound_test_util.h"
#include "tests/support/log_capture.h"

namespace gamesoundgroup_test {

using namespace gamesound_test;

class Groups : public GameSoundFixture {
protected:
    // Both dictionaries go into one document, so a sound can name a group defined beside it. A
    // failed assertion leaves only this helper; the calling test runs on.
    void loadGroups(const std::string& groups, const std::string& sounds) {
        doc.emplace(key("groups") + dict(groups) + key("sounds") + dict(sounds));
        ASSERT_TRUE(load(*doc));
    }
    // Keeps the parsed plist alive as long as the test object; another loadGroups call releases
    // the document before it.
    std::optional<SoundsDocument> doc;
};

TEST_F(Groups, DelayAndLimitRefuseNewSounds) {
    loadGroups(key("slow") + dict(key("delayMs") + integer(250)) + key("pair") +
                   dict(key("max_sounds") + integer(2)),
               key("s") + dict(key("single") + str("a") + key("group") + str("slow")) + key("p") +
                   dict(key("single") + str("a") + key("group") + str("pair")));
    GameSound* first = GameSound::create("s", nullptr);
    ASSERT_NE(first, nullptr);
    const math::Vec2 near(1.0f, 1.0f);
    // The attempts fall 0 to 230 ms after the first sound, inside the 250 ms delay, with and
    // without a position. The first sound was not played, so the delay counts from creation. Two
    // more frames bring the clock to 260 ms, where creation succeeds again.
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(GameSound::create("s", i % 2 ? &near : nullptr), nullptr) << i;
        frames(1);
    }
    frames(2);
    GameSound* later = GameSound::create("s", nullptr);
    EXPECT_NE(later, nullptr);
    for (GameSound* s : {first, later})
        s->release();

    GameSound* a = GameSound::create("p", nullptr);
    GameSound* b = GameSound::create("p", nullptr);
    ASSERT_TRUE(a && b);
    a->play(); // played or not, both count
    EXPECT_EQ(GameSound::create("p", nullptr), nullptr);
    // Releasing an unplayed sound frees its place at once, with no frame in between.
    b->release();
    GameSound* c = GameSound::create("p", nullptr);
    EXPECT_NE(c, nullptr);
    GameSound::remove(a);
    c->release();
}

TEST_F(Groups, LimitsFromTheConfig) {
    test::LogCapture log;
    std::string many;
    for (int i = 0; i < 17; ++i)
        many += key("g" + std::to_string(10 + i)) + dict("");
    loadGroups(key("big") + dict(key("max_sounds") + integer(40)) + key(std::string(32, 'x')) + dict("") +
                   key(std::string(31, 'a')) + dict("") + key("zero") + dict(key("max_dist") + integer(0)) +
                   many,
               "");
    EXPECT_EQ(log.countOf("Sound limit (40) for group 'big' is greater then global limit (32)!"), 1u);
    EXPECT_EQ(GameSoundGroup::get("big")->getMaxSounds(), 32);
    EXPECT_EQ(GameSoundGroup::get(std::string(32, 'x').c_str()), nullptr);
    EXPECT_NE(GameSoundGroup::get(std::string(31, 'a').c_str()), nullptr);
    EXPECT_EQ(GameSoundGroup::get("zero"), nullptr);
    EXPECT_TRUE(log.contains("Couldn't create Game Sound Group! Invalid params!"));
    EXPECT_TRUE(log.contains("Couldn't load group info with name 'zero' from plist!"));
    // 19 of the groups are valid: "big", the 31-letter name and g10 to g26. The table takes 16, so
    // three stay out.
    EXPECT_EQ(GameSoundGroup::getNumGroups(), 16u);
    EXPECT_TRUE(log.contains("Limit reached: '16'!"));
    // A taken name is still reported as a duplicate while the table is full.
    EXPECT_EQ(GameSoundGroup::create("big", 1, 1.0f, 0.0f, 0.0f, 0.5f), nullptr);
    EXPECT_TRUE(
        log.contains("Couldn't create Game Sound Group with name 'big' because it's already exists!"));
}

// Sequence members from file entries join the sequence template's group without asking it: a full
// member list refuses the 33rd with a log line and the sound plays without the group.
TEST_F(Groups, AFullMemberListIsRefusedWithALogLine) {
    loadGroups(key("all") + dict(""),
               key("three") +
                   dict(key("sequence") + array(str("a") + str("b") + str("c")) + key("group") + str("all")));
    test::LogCapture log;
    std::vector<GameSound*> sequences;
    for (int i = 0; i < 11; ++i) // the 11th starts at 30 members
        sequences.push_back(GameSound::create("three", nullptr));
    EXPECT_EQ(std::count(sequences.begin(), sequences.end(), nullptr), 0);
    // Ten sequences bring 30 members; the eleventh adds two and its third is refused. The
    // sequences themselves are not counted.
    EXPECT_EQ(GameSoundGroup::get("all")->getNumSounds(), 32u);
    EXPECT_EQ(log.countOf("Game Sound Group 'all' is full (32 sounds)"), 1u);
    // Creating from the template does ask the group, so at 32 members the whole sequence is
    // refused.
    EXPECT_EQ(GameSound::create("three", nullptr), nullptr);
    for (GameSound* s : sequences)
        s->release();
    EXPECT_EQ(GameSoundGroup::get("all")->getNumSounds(), 0u);
}

TEST_F(Groups, DistanceVolumeAndScale) {
    loadGroups(key("towers") + dict(key("max_dist") + integer(1000) + key("min_dist_3d") + integer(0) +
                                    key("min_volume_3d") + integer(30)),
               key("shot") + dict(key("single") + str("a") + key("group") + str("towers")));
    GameSoundGroup* group = GameSoundGroup::get("towers");
    struct Case {
        float distance, factor;
    };
    // The factor falls in a straight line from 1 at distance 0 to 0.3 at 1000, then stays: at 500
    // it is 1 - 0.7 * 0.5 = 0.65.
    for (const Case& c : {Case{500.0f, 0.65f}, Case{1000.0f, 0.3f}, Case{2000.0f, 0.3f}, Case{0.0f, 1.0f}})
        EXPECT_NEAR(group->getDistanceVolume({c.distance, 0.0f}), c.factor, 1e-5f) << c.distance;
    const math::Vec2 farAway(1001.0f, 0.0f);
    EXPECT_EQ(GameSound::create("shot", &farAway), nullptr);
    const math::Vec2 mid(500.0f, 0.0f);
    auto* sound = static_cast<GameSoundSingle*>(GameSound::create("shot", &mid));
    ASSERT_NE(sound, nullptr);
    sound->play();
    frames(1);
    EXPECT_NEAR(sound->getSource()->getGain(), 0.65f, 1e-4f);
    // Moving there later gives the minimum volume.
    sound->setPosition(farAway);
    frames(1);
    EXPECT_NEAR(sound->getSource()->getGain(), 0.3f, 1e-4f);
    sound->setPosition(mid);
    frames(1);
    // With scale 2 the same map distance counts double.
    GameSoundGroup::setScale(2.0f);
    // 500 * 2 = 1000, which is max_dist, so the factor is at its minimum.
    EXPECT_NEAR(group->getDistanceVolume(mid), 0.3f, 1e-5f);
    GameSoundGroup::setScale(1.0f);

    // The listener follows the camera; small moves change nothing.
    gCamera = {0.3f, 0.0f};
    frames(1);
    EXPECT_FALSE(sound->hasFlag(GameSound::fVolumeDirty));
    EXPECT_EQ(GameSoundGroup::getListenerPos(), math::Vec2(0.0f, 0.0f));
    gCamera = {500.0f, 0.0f};
    // Called directly, so that the dirty flag can be seen before a frame applies the volume and
    // clears it. The camera now stands on the sound, which makes the factor 1.
    GameSoundGroup::updateAll(0.0f);
    EXPECT_TRUE(sound->hasFlag(GameSound::fVolumeDirty));
    frames(1);
    EXPECT_NEAR(sound->getSource()->getGain(), 1.0f, 1e-4f);

    // Deleting the group leaves the member without its volume and distance factor.
    group->setVolume(0.5f);
    frames(1);
    EXPECT_NEAR(sound->getSource()->getGain(), 0.5f, 1e-4f);
    GameSoundGroup::remove("towers");
    EXPECT_EQ(sound->getGroup(), nullptr);
    // The gain is back without a frame. The group pointer is dangling from the removal on and must
    // not be used.
    EXPECT_NEAR(sound->getSource()->getGain(), 1.0f, 1e-4f);
    GameSound::remove(sound);
}

} // namespace gamesoundgroup_test
