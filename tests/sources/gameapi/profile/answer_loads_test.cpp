// Every repeated field of every answer loaded here, filled with many copies of an entry, keeps
// the load bounded: what the load keeps does not grow between n and 2n copies, and its processor
// time stays under a second. The fields come from protoc's descriptors (the table
// tools/answer_fields writes at build time), so a field added to an answer is covered at once.
#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/support/answer_fields.h"
#include "tests/support/answer_loads.h"
#include "tests/support/star_base_support.h"
#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace answer_loads_test {

namespace pd = game_logic::profile_data;
namespace gh = game_logic::heroes;

// Fields whose load still keeps every entry, per answer: each is printed with its figures, and
// the test fails once one is bounded, so the lists only shrink.
const std::set<std::string> kOpenOwnFields = {
    "star_base.player_modules.locked_boxes", "star_base.player_modules.artifacts", "tutorial_data.infos",
    "achievements", "player_rewards",
    // a made headquarters of the space base whose hero records are all refused: one report each
    "space_star_base.builds.heroes"};
const std::set<std::string> kOpenAttackFields = {"star_base.player_modules.locked_boxes",
                                                 "star_base.player_modules.artifacts",
                                                 "attack_mode_data.tutorial_data.infos",
                                                 "attack_mode_data.player_modules.locked_boxes",
                                                 "attack_mode_data.player_modules.artifacts",
                                                 "achievements",
                                                 "space_star_base.builds.heroes"};

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

gh::Hero hero(gh::HeroType type) {
    gh::Hero record;
    record.set_type(type);
    record.set_level(1);
    record.set_grade(1);
    record.add_clones()->set_clone_uid(1);
    return record;
}

using Load = test::AnswerLoad;

class AnswerLoadsTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::fillHeroesConfig(install(config::getIndexByName("heroes")));
    }
    // The sample's answer, its configs loaded and taken out; entries it lacks that a load would
    // refuse as made (a hero of the headquarters and of the attacker) are added.
    std::string sampleAnswer(const char* name) {
        pd::ProfileData answer;
        EXPECT_TRUE(answer.ParseFromString(readFile(std::string(KIV_SAMPLE_ANSWERS) + "/" + name)));
        for (const pd::Config& entry : answer.configs()) {
            const int index = config::getIndexByName(entry.name().c_str());
            if (index >= 0)
                config::set(index, plist::load(entry.data().data(), uint32_t(entry.data().size())), "");
        }
        answer.clear_configs();
        for (auto& build : *answer.mutable_star_base()->mutable_builds())
            if (build.type() == game_logic::builds::BUILD_TYPE_HEADQUARTERS)
                *build.add_heroes() = hero(gh::HERO_TYPE_TANK);
        if (answer.has_attack_mode_data())
            *answer.mutable_attack_mode_data()->add_heroes() = hero(gh::HERO_TYPE_KILLER);
        return answer.SerializeAsString();
    }
    // The star-base answer's load: the parse, then the base the answer makes.
    Load loadStarBase(const std::string& bytes) {
        pd::ProfileData answer;
        const Load load =
            test::measureAnswerLoad(answer.ParseFromString(bytes), [&] { make(answer, false); });
        mBase.reset();
        return load;
    }
    void checkEveryRepeatedField(const std::string& type, const std::string& sample,
                                 const std::set<std::string>& openFields,
                                 const std::function<Load(const std::string&)>& loadAnswer) {
        const test::AnswerFields fields(KIV_ANSWER_FIELDS);
        EXPECT_GT(fields.repeatedPaths(type).size(), 100u);
        test::checkEveryRepeatedField(fields, type, sample, openFields, loadAnswer,
                                      [this] { takeAsserts(); });
    }
};

TEST_F(AnswerLoadsTest, EveryRepeatedFieldOfTheOwnBaseAnswerKeepsTheLoadBounded) {
    checkEveryRepeatedField("game_logic.profile_data.ProfileData", sampleAnswer("profile.pb"), kOpenOwnFields,
                            [this](const std::string& bytes) { return loadStarBase(bytes); });
}

TEST_F(AnswerLoadsTest, EveryRepeatedFieldOfTheAttackAnswerKeepsTheLoadBounded) {
    checkEveryRepeatedField("game_logic.profile_data.ProfileData", sampleAnswer("target.pb"),
                            kOpenAttackFields,
                            [this](const std::string& bytes) { return loadStarBase(bytes); });
}

} // namespace answer_loads_test
