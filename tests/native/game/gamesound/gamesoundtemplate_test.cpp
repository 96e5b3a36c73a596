/*
 * Follows sounds from a config through the template registry to playable objects and loaded
 * buffers. Templates are found by name; a container template takes each entry as another
 * template's name or else as a file, which makes nesting possible and with it cycles and runaway
 * growth that need caps. Bad input is dropped with a log line while the rest goes on, so many
 * checks pair a result with captured log text. The registry is static and emptied by the fixture
 * after each test. Tests that use the resource loader start it and shut it down themselves, before
 * the fixture closes the device.
 */
#include "native/game/gamesound/gamesoundtemplate.h"

#include "native/game/gamesound/random/gamesoundrandom.h"
#include "native/game/gamesound/sequence/gamesoundsequence.h"
#include "native/game/gamesound/single/gamesoundsingle.h"
#include "native/math/random.h"
#include "native/media/sound/soundbuffer.h"
#include "native/media/sound/soundmanager.h"
#include "native/media/sound/soundsource.h"
#include "native/resources/resource_loader.h"
#include "tests/native/game/gamesound/gamesound_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/cap_row.h"
#include "tests/support/log_capture.h"

#include <cstring>
#include <string>

namespace gamesoundtemplate_test {

using namespace gamesound_test;

class Templates : public GameSoundFixture {};

// The sound and every sound nested in it through sequences.
uint32_t countSounds(GameSound* sound) {
    // Only sequences are descended into, because a random list leaves no object of its own:
    // creating from it returns the sound it picked. A sequence of two files counts as 3.
    uint32_t count = 1;
    if (auto* sequence = dynamic_cast<GameSoundSequence*>(sound))
        for (uint32_t i = 0; i < sequence->getNumMembers(); ++i)
            count += countSounds(sequence->getMember(i));
    return count;
}

TEST_F(Templates, ConfigEdgeCases) {
    const std::string longName(40, 'n');
    const std::string longFile(70, 'f');
    std::string many;
    for (int i = 0; i < 17; ++i)
        many += str("a");
    // All cases share one document, so each refused entry has good ones around it that must still
    // load.
    SoundsDocument doc(
        key("groups") + dict(key("towers") + dict(key("max_sounds") + integer(2))) + key("sounds") +
        dict(key("both") + dict(key("random") + array(str("b")) + key("single") + str("a")) + key("none") +
             dict(key("volume") + integer(50)) + key("broken") +
             dict(key("single") + integer(5) + key("random") + array(str("a"))) + key("loud") +
             dict(key("single") + str("a") + key("volume") + integer(150)) + key("slow") +
             dict(key("single") + str("a") + key("speed") + integer(10)) + key("fast") +
             dict(key("single") + str("a") + key("speed") + integer(300)) + key("odd") +
             dict(key("single") + str("a") + key("volume") + str("x") + key("speed") + str("y")) +
             key("grouped") + dict(key("single") + str("a") + key("group") + str("towers")) + key("lost") +
             dict(key("single") + str("a") + key("group") + str("nothing")) + key(longName) +
             dict(key("single") + str("a")) + key("longfile") + dict(key("single") + str(longFile)) +
             key("many") + dict(key("random") + array(many)) + key("arr") +
             dict(key("single") + array(str("b"))) + key("dic") +
             dict(key("single") + dict(key("name") + str("c")))));
    test::LogCapture log;
    test::AssertCapture asserts;
    // Loading succeeds as a whole although some entries are refused, and bad values lead to log
    // lines, not to asserts.
    ASSERT_TRUE(load(doc));
    EXPECT_EQ(asserts.count(), 0u);
    // With both keys present "single" wins, even though "random" is written first.
    EXPECT_STREQ(GameSoundTemplate::get("both")->getType(), "single");
    EXPECT_EQ(GameSoundTemplate::get("none"), nullptr);
    EXPECT_TRUE(log.contains("Couldn't load Game Sound Template from plist! Unknown template type: 'none'!"));
    // A "single" value of the wrong type is not replaced by the usable "random" list beside it;
    // the template is dropped.
    EXPECT_EQ(GameSoundTemplate::get("broken"), nullptr);
    EXPECT_TRUE(log.contains("Couldn't load Game Sound Template with name 'broken' from plist!"));
    EXPECT_TRUE(log.contains("Unknown template type: 'broken'!"));
    struct Case {
        const char* name;
        float volume, speed;
        bool grouped;
    };
    // Volume is a percentage cut to at most 1.0, so 150 gives 1.0. Speed is a percentage held
    // between 0.5 and 2.0: 10 gives 0.5 and 300 gives 2.0. Text in place of a number counts as 0,
    // which leaves volume at 0.0 and lifts speed to 0.5. An unknown group name costs the template
    // its group, not its existence.
    const Case cases[] = {{"loud", 1.0f, 1.0f, false},   {"slow", 1.0f, 0.5f, false},
                          {"fast", 1.0f, 2.0f, false},   {"odd", 0.0f, 0.5f, false},
                          {"grouped", 1.0f, 1.0f, true}, {"lost", 1.0f, 1.0f, false}};
    for (const Case& c : cases) {
        GameSoundTemplate* t = GameSoundTemplate::get(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_FLOAT_EQ(t->getVolume(), c.volume) << c.name;
        EXPECT_FLOAT_EQ(t->getSpeed(), c.speed) << c.name;
        EXPECT_EQ(t->getGroup() != nullptr, c.grouped) << c.name;
    }
    // Names and lists past their room are refused with a log line.
    EXPECT_EQ(GameSoundTemplate::get(longName.c_str()), nullptr);
    EXPECT_EQ(GameSoundTemplate::get("longfile"), nullptr);
    EXPECT_TRUE(log.contains("is too long!"));
    auto* many16 = static_cast<GameSoundContainerTemplate*>(GameSoundTemplate::get("many"));
    ASSERT_NE(many16, nullptr);
    // 17 entries were given; the surplus one is left out and the template stays usable.
    EXPECT_EQ(many16->getNumEntries(), 16u);
    EXPECT_TRUE(log.contains("holds 16 sounds at most"));
    // Besides a plain string, "single" accepts an array holding the file name, or a dictionary
    // with it under "name".
    EXPECT_STREQ(static_cast<GameSoundSingleTemplate*>(GameSoundTemplate::get("arr"))->getFileName(), "b");
    EXPECT_STREQ(static_cast<GameSoundSingleTemplate*>(GameSoundTemplate::get("dic"))->getFileName(), "c");

    // "volume" 100 (absent) hands no setVolume; 50 does.
    GameSound* plain = GameSound::create("loud", nullptr);
    // "loud" asked for 150, which was cut to full volume, so its sound needs no volume change
    // either.
    EXPECT_FALSE(plain->hasFlag(GameSound::fVolumeDirty));
    plain->release();
    // Templates are kept sorted and found after a removal.
    GameSoundTemplate::remove("fast");
    EXPECT_EQ(GameSoundTemplate::get("fast"), nullptr);
    // These names lie on both sides of "fast" in sorted order, so a gap or a wrong shift after the
    // removal would show up here.
    for (const char* name : {"arr", "both", "dic", "grouped", "loud", "slow"})
        EXPECT_NE(GameSoundTemplate::get(name), nullptr) << name;
    log.clear();
    GameSoundTemplate::remove("fast");
    EXPECT_TRUE(log.contains("Couldn't remove Game Sound Template with name 'fast'. Not found!"));
}

TEST_F(Templates, RegistryLimits) {
    // A type is registered with a maker and a destroyer as a pair, so that what new made is ended
    // by the matching delete.
    auto create = [](const char* name) -> GameSoundTemplate* { return new GameSoundSingleTemplate(name); };
    auto destroy = [](GameSoundTemplate* t) { delete t; };
    test::LogCapture log;
    EXPECT_FALSE(GameSoundTemplate::reg("single", create, destroy));
    EXPECT_TRUE(log.contains("Couldn't reg Game Sound Template 'single'! This type already registered!"));
    // Three types are registered already, so kind3 to kind15 fill the 16 places and kind16 is one
    // too many.
    for (int i = 3; i < 16; ++i)
        EXPECT_TRUE(GameSoundTemplate::reg(("kind" + std::to_string(i)).c_str(), create, destroy)) << i;
    EXPECT_FALSE(GameSoundTemplate::reg("kind16", create, destroy));
    EXPECT_TRUE(log.contains("Couldn't reg Game Sound Template 'kind16'! Limit reached: '16'!"));
    EXPECT_FALSE(GameSoundTemplate::reg("", create, destroy));
    // No config is loaded in this test, so the registry starts empty and t1000 to t1127 fill
    // exactly 128 places.
    for (int i = 0; i < 128; ++i)
        ASSERT_NE(GameSoundTemplate::create("single", ("t" + std::to_string(1000 + i)).c_str()), nullptr);
    EXPECT_EQ(GameSoundTemplate::create("single", "t9999"), nullptr);
    EXPECT_TRUE(log.contains("Limit reached: '128'!"));
    // An unknown type and a taken name still get their own messages while the registry is full, so
    // a caller can tell them from the limit.
    EXPECT_EQ(GameSoundTemplate::create("nokind", "x"), nullptr);
    EXPECT_TRUE(
        log.contains("Couldn't create Game Sound Template with type 'nokind'! Type was not registered!"));
    EXPECT_EQ(GameSoundTemplate::create("single", "t1000"), nullptr);
    EXPECT_TRUE(log.contains("because it's already exists!"));
}

TEST_F(Templates, KindsCreateTheirSounds) {
    writeData("s15.wav", toneFile(1.5f, 100.0f));
    writeData("s20.wav", toneFile(2.0f, 100.0f));
    // "self" and "loop2" name each other, and ring1, ring2 and ring3 form a cycle of three that
    // crosses sequence and random lists. Loading accepts them; the cycle is noticed when a sound
    // is made or preloaded. Entries may also name templates that come later in the document.
    SoundsDocument doc(
        key("sounds") +
        dict(key("seq") + dict(key("sequence") + array(str("s15") + str("s20"))) + key("rnd") +
             dict(key("random") + array(str("a") + str("") + str("b"))) + key("nest") +
             dict(key("sequence") + array(str("rnd") + str("c"))) + key("looped") +
             dict(key("sequence") + array(str("a") + str("b"))) + key("self") +
             dict(key("random") + array(str("loop2"))) + key("loop2") +
             dict(key("sequence") + array(str("self") + str("a"))) + key("ring1") +
             dict(key("sequence") + array(str("a") + str("ring2"))) + key("ring2") +
             dict(key("random") + array(str("ring3"))) + key("ring3") +
             dict(key("sequence") + array(str("b") + str("ring1"))) + key("five") +
             dict(key("sequence") + array(str("a") + str("b") + str("c") + str("d") + str("e")))));
    test::LogCapture log;
    ASSERT_TRUE(load(doc));
    EXPECT_EQ(log.countOf("Invalid sound in container set detected!"), 1u);
    EXPECT_EQ(static_cast<GameSoundContainerTemplate*>(GameSoundTemplate::get("rnd"))->getNumEntries(), 2u);

    auto* seq = static_cast<GameSoundSequence*>(GameSound::create("seq", nullptr));
    ASSERT_NE(seq, nullptr);
    // A sequence lasts as long as its members together: 1.5 s + 2.0 s.
    EXPECT_NEAR(seq->getDuration(), 3.5f, 1e-3f);
    // The volume of a sequence is handed on to its members, which have to report the same value.
    EXPECT_TRUE(seq->setVolume(0.3f));
    for (uint32_t i = 0; i < seq->getNumMembers(); ++i)
        EXPECT_FLOAT_EQ(seq->getMember(i)->getVolume(), 0.3f);
    seq->release();

    // An entry naming no template plays as a file at the requested position.
    const math::Vec2 at(3.0f, 4.0f);
    // The seed makes the pick repeatable. The kept entries both name files, so the checks below
    // hold whichever is picked.
    math::seedRandom(7);
    GameSound* picked = GameSound::create("rnd", &at);
    ASSERT_NE(picked, nullptr);
    auto* single = dynamic_cast<GameSoundSingle*>(picked);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->getPosition(), at);
    ASSERT_NE(single->getSource(), nullptr);
    // The position is on the source right after creation, before a frame has run.
    EXPECT_EQ(single->getSource()->getPosition(), at);
    picked->release();

    auto* nest = static_cast<GameSoundSequence*>(GameSound::create("nest", nullptr));
    ASSERT_EQ(nest->getNumMembers(), 2u);
    // The first entry names a random list, yet the member is the single sound that was picked; no
    // wrapper remains in the sequence.
    EXPECT_NE(dynamic_cast<GameSoundSingle*>(nest->getMember(0)), nullptr);
    nest->release();

    // More than 4 members: the rest is left out with a log line.
    auto* five = static_cast<GameSoundSequence*>(GameSound::create("five", nullptr));
    EXPECT_EQ(five->getNumMembers(), 4u);
    EXPECT_TRUE(log.contains("plays 4 sounds at most"));
    five->release();

    // A list that reaches itself, directly or through others, is refused there, not recursed:
    // the rest of its entries is made.
    for (const char* name : {"self", "ring1"}) {
        log.clear();
        GameSound* made = GameSound::create(name, nullptr);
        EXPECT_EQ(log.countOf("names itself"), 1u) << name;
        ASSERT_NE(made, nullptr) << name;
        // For "self" the list picks loop2, a sequence whose entry "self" is refused and whose "a"
        // is made: 1 + 1 = 2. For "ring1" there is the sequence with "a", then ring3, reached
        // through ring2, with "b" and its "ring1" refused: 2 + 2 = 4.
        EXPECT_EQ(countSounds(made), strcmp(name, "self") == 0 ? 2u : 4u) << name;
        made->release();
        log.clear();
        // Preloading meets the same cycle and returns false for it, although the remaining entries
        // name files that exist. The log was cleared in between, so each walk has to report the
        // cycle by itself.
        EXPECT_FALSE(GameSoundTemplate::preloadByName(name, false)) << name;
        EXPECT_EQ(log.countOf("names itself"), 1u) << name;
    }

    // A looping sequence starts over with its first member and keeps playing.
    auto* looped = static_cast<GameSoundSequence*>(GameSound::create("looped", nullptr));
    looped->setLoop(true);
    looped->play();
    // The sequence starts on member 0, so being there proves nothing until member 1 has been seen.
    int reached = 0; // 1: on the second member, 2: back on the first after it
    // Once false this stays false, so a stop noticed between two members fails the test even if
    // the sound were to resume. It also ends the wait early.
    bool playing = true;
    EXPECT_TRUE(runUntil([&] {
        playing = playing && looped->isPlaying();
        if (looped->getCurrent() == 1) reached = 1;
        if (reached == 1 && looped->getCurrent() == 0) reached = 2;
        return reached == 2 || !playing;
    }));
    EXPECT_TRUE(playing);
    EXPECT_EQ(reached, 2);
    looped->stop();
    // Stopping rewinds the sequence to its first member.
    EXPECT_EQ(looped->getCurrent(), 0);
    looped->release();

    // A sequence that is not looping ends after its last member.
    GameSound* once = GameSound::create("looped", nullptr);
    once->play();
    // Gives up the test's hold while the sound plays; it still plays to its end and then leaves
    // the playing count. The pointer must not be used after this.
    once->release();
    EXPECT_TRUE(runUntil([] { return GameSound::getNumPlaying() == 0u; }));
}

// Nested lists that name the next level 16 times: each walk stays within its cap.
TEST_F(Templates, NestedListsMakeAndPreloadABoundedNumberOfSounds) {
    // Each level names the next one 16 times, so "top" stands for 16 * 16 * 16 = 4096 files. The
    // file name at the bottom is refused with a log line, which makes the attempts countable.
    auto level = [](const char* kind, const char* entry) {
        std::string entries;
        for (int i = 0; i < 16; ++i)
            entries += str(entry);
        return dict(key(kind) + array(entries));
    };
    SoundsDocument doc(key("sounds") +
                       dict(key("top") + level("sequence", "mid") + key("mid") + level("sequence", "low") +
                            key("low") + level("sequence", "../x") + key("pick") + level("random", "top")));
    ASSERT_TRUE(load(doc));
    test::LogCapture log;
    for (const char* name : {"top", "pick"}) {
        log.clear();
        GameSound* made = GameSound::create(name, nullptr);
        ASSERT_NE(made, nullptr) << name;
        // At four members a sequence, "top" would come to 1 + 4 + 16 + 64 = 85 sounds, so the cap
        // is reached and not just approached. "pick" arrives at the same tree through a random
        // list. countSounds includes the outermost sound.
        EXPECT_LE(countSounds(made), GameSoundContainerTemplate::kMaxSounds + 1) << name;
        EXPECT_EQ(log.countOf("makes 64 sounds at most"), 1u) << name;
        made->release();
    }
    // Each list is preloaded once per walk: "low" tries its 16 entries once.
    log.clear();
    EXPECT_FALSE(GameSoundTemplate::preloadByName("pick", false));
    // Preloading tries all 16 entries of a list, not just the four a sequence would play. Without
    // the once-per-walk rule, "pick" would lead to 16 * 16 * 16 * 16 = 65,536 attempts.
    EXPECT_EQ(log.countOf("Couldn't open sound '../x': not a safe name!"), 16u);
    // The next walk starts afresh.
    log.clear();
    EXPECT_FALSE(GameSoundTemplate::preloadByName("mid", false));
    // Marks left over from the walk before would make "low" look done and this count 0.
    EXPECT_EQ(log.countOf("not a safe name"), 16u);
}

// Sound names from the config open only checked paths.
TEST_F(Templates, FileNamesLeavingTheDataFolderAreRefused) {
    // Written so that the refusals below cannot be put down to a file that does not exist.
    dir.write("escape.wav", toneFile(0.1f));
    SoundsDocument doc(key("sounds") +
                       dict(key("out") + dict(key("single") + str("../escape")) + key("list") +
                            dict(key("sequence") + array(str("../escape") + str("a")))));
    ASSERT_TRUE(load(doc));
    test::LogCapture log;
    auto* single = dynamic_cast<GameSoundSingle*>(GameSound::create("out", nullptr));
    ASSERT_NE(single, nullptr);
    // The sound is made all the same, only without a source, so code using getSource has to expect
    // null on an existing sound.
    EXPECT_EQ(single->getSource(), nullptr);
    single->release();
    auto* list = dynamic_cast<GameSoundSequence*>(GameSound::create("list", nullptr));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getNumMembers(), 2u);
    // The refused entry keeps its place as a silent member, and the entry after it gets its source
    // as usual.
    EXPECT_EQ(static_cast<GameSoundSingle*>(list->getMember(0))->getSource(), nullptr);
    EXPECT_NE(static_cast<GameSoundSingle*>(list->getMember(1))->getSource(), nullptr);
    list->release();
    EXPECT_FALSE(GameSoundTemplate::preloadByName("out", false));
    // One line for each attempt: creating "out", creating the first entry of "list", and
    // preloading "out".
    EXPECT_EQ(log.countOf("Couldn't open sound '../escape': not a safe name!"), 3u);
    EXPECT_EQ(SoundManager::getInstance()->findBuffer("../escape"), nullptr);
}

TEST_F(Templates, PreloadKeepsAndUnloadGoesThroughTheResourceLoader) {
    resource_loader::init();
    SoundsDocument doc(key("sounds") + dict(key("click") + dict(key("single") + str("a")) + key("pair") +
                                            dict(key("random") + array(str("click") + str("b")))));
    ASSERT_TRUE(load(doc));
    SoundManager* manager = SoundManager::getInstance();
    // A random list is preloaded whole, not just one pick: "click" leads to file "a" and "b" is a
    // file itself, which makes two buffers.
    EXPECT_TRUE(GameSoundTemplate::preloadByName("pair", false));
    EXPECT_EQ(manager->getNumBuffers(), 2u);
    // No sound uses the buffer at this point; the keep flag is what marks it to stay loaded.
    EXPECT_TRUE(manager->findBuffer("a")->hasFlag(SoundBuffer::fKeep));
    EXPECT_FALSE(GameSoundTemplate::preloadByName("nothing", false));
    // With true the call asks for unloading. Its result speaks for the request, which the loader
    // carries out later.
    EXPECT_TRUE(GameSoundTemplate::preloadByName("pair", true));
    EXPECT_EQ(manager->getNumBuffers(), 2u); // not before the loader processes the wishes
    resource_loader::processResourcesBlocking();
    EXPECT_EQ(manager->getNumBuffers(), 0u);
    resource_loader::shutdown();
}

// The resource loader's worker preloads a sound while another one plays on the main thread. The
// playing sound loops, so it still plays however long the loading takes.
TEST_F(Templates, WorkerPreloadWhileSoundPlays) {
    resource_loader::init();
    SoundsDocument doc(key("sounds") + dict(key("music") + dict(key("single") + str("long"))));
    ASSERT_TRUE(load(doc));
    // Static, so that a callback without captures can reach it. It outlives a run of the test and
    // is therefore set to 0 again before use.
    static int loaded = 0;
    loaded = 0;
    auto onLoaded = [](uint8_t, void*) { ++loaded; };
    event::registerCallback(EVENT_RESOURCES_LOADED, onLoaded);
    // Looping is set on the template before playing, because play makes the sound itself and hands
    // back no pointer to set it on.
    GameSoundTemplate::get("music")->setLoop(true);
    ASSERT_TRUE(GameSound::play("music", nullptr));
    for (const char* name : {"b", "c", "d"})
        resource_loader::wantLoaded(resource_loader::rtSound, name, "", file::stData);
    // A refused name queued with good ones must neither keep them from loading nor hold back the
    // final event.
    resource_loader::wantLoaded(resource_loader::rtSound, "../escape", "", file::stData);
    test::LogCapture log;
    resource_loader::processResourcesAsync();
    // Frames until the loader announces its end; the bound only keeps a hung loader from hanging
    // the run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (loaded == 0 && std::chrono::steady_clock::now() < end)
        runFor(0.02f);
    // One event stands for the whole batch of four requests, the refused one included.
    EXPECT_EQ(loaded, 1);
    event::unregisterCallback(EVENT_RESOURCES_LOADED, onLoaded);
    SoundManager* manager = SoundManager::getInstance();
    for (const char* name : {"b", "c", "d"}) {
        ASSERT_NE(manager->findBuffer(name), nullptr) << name;
        EXPECT_TRUE(manager->findBuffer(name)->hasFlag(SoundBuffer::fKeep));
    }
    EXPECT_EQ(manager->findBuffer("../escape"), nullptr);
    EXPECT_TRUE(log.contains("refused: not a safe name"));
    // The looping "music" is the one sound playing; preloading starts none.
    EXPECT_EQ(GameSound::getNumPlaying(), 1u);
    resource_loader::shutdown(); // unloads the kept buffers
    EXPECT_EQ(manager->findBuffer("b"), nullptr);
}

// The templates, filled from empty: past the cap none is made, nothing is kept, the refusal is
// said once and costs less than a template made (test::checkCapRow).
TEST_F(Templates, ATemplatePastTheCapIsRefusedBeforeItIsMade) {
    // The row counts from nothing, so templates left in the registry would make the filling come
    // up short of the cap.
    GameSoundTemplate::removeAll();
    const test::CapRow row{
        "sound templates",
        [] {
            // With a cap of 128, t0 to t127 are made and t128 is refused, so 128 is returned. The
            // bound of 100,000 ends the loop if creation is not refused.
            int made = 0;
            while (made < 100000 && GameSoundTemplate::create("single", ("t" + std::to_string(made)).c_str()))
                ++made;
            return made;
        },
        [] { GameSoundTemplate::removeAll(); },
        [] { return GameSoundTemplate::create("single", "refused") == nullptr; },
        [] {},
        "Limit reached",
    };
    test::checkCapRow(row, int(GameSoundTemplate::kMaxTemplates));
    GameSoundTemplate::removeAll();
}

} // namespace gamesoundtemplate_test
