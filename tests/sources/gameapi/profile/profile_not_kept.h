// What the answer checks (tests/support/answer_loads.h) share for a star base's profile answer:
// the sample's answer, the paths whose entries a load keeps nothing of in each mode, with the
// reason, and the makers of entries that load only with values the configs know.
#pragma once

#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "proto/profile_data.pb.h"
#include "proto/quests.pb.h"
#include "proto/special_offers.pb.h"
#include "proto/unlocks.pb.h"
#include "proto/units.pb.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/modules/module.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/protocol/rules/special_offers_rules.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/support/answer_fields.h"
#include "tests/support/answer_loads.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test {

// A hero of the type, with one clone: a load refuses a headquarters or an attacker without one.
inline game_logic::heroes::Hero sampleHero(game_logic::heroes::HeroType type) {
    game_logic::heroes::Hero record;
    record.set_type(type);
    record.set_level(1);
    record.set_grade(1);
    record.add_clones()->set_clone_uid(1);
    return record;
}

// The kinds the sample's configs lack that the sample answer gets here, added to the config of the
// name: their levels in "buildings", the space headquarters' capacity in "mining"; and the corporate
// headquarters' capacity, room for every reinforcement the checks load.
inline void addSampleKinds(const std::string& config, plist::Elem root) {
    if (config == "mining") {
        plist::Elem levels = root.addArray("space_sb_headquarters");
        for (int level = 0; level < 3; ++level)
            levels.addDict(nullptr).addInt("capacity", 1000);
    }
    if (config != "buildings") return;
    for (const char* kind : {"corporate_hq", "space_sb_headquarters"}) {
        plist::Elem levels = root.addArray(kind);
        for (int level = 0; level < 3; ++level)
            levels.addDict(nullptr).addInt("health", 1000);
    }
    plist::Element* capacityRoot = plist::Element::create(plist::tDict, nullptr, nullptr);
    config::set(config::getIndexByName("corporateHQ"), capacityRoot, "");
    plist::Elem capacity = plist::Elem(capacityRoot).addArray("corporate_hq");
    for (int level = 0; level < 3; ++level)
        capacity.addDict(nullptr).addInt("reinf_capacity", 1 << 30);
}

// A reinforcement the sample's units config knows (its space marine's levels 0 to 2), of count
// 1 + i: entry i of a corporate headquarters' list.
inline game_logic::units::UnitAttack sampleReinforcement(int i) {
    game_logic::units::UnitAttack unit;
    unit.set_type(game_logic::units::SPACE_MARINE);
    unit.set_level(uint32_t(i % 3));
    unit.set_count(uint32_t(1 + i));
    return unit;
}

// The sample's answer of the name, its configs loaded and taken out, with a hero in the
// headquarters and in the attacker's record, a corporate headquarters holding a reinforcement,
// and a separate space base of a space headquarters with a hero.
inline game_logic::profile_data::ProfileData sampleProfile(const char* name) {
    namespace pd = game_logic::profile_data;
    namespace gh = game_logic::heroes;
    namespace gb = game_logic::builds;
    std::ifstream file(std::string(KIV_SAMPLE_ANSWERS) + "/" + name, std::ios::binary);
    pd::ProfileData answer;
    EXPECT_TRUE(answer.ParseFromString(
        std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>())));
    for (const pd::Config& entry : answer.configs()) {
        const int index = config::getIndexByName(entry.name().c_str());
        if (index < 0) continue;
        plist::Element* root = plist::load(entry.data().data(), uint32_t(entry.data().size()));
        if (root) addSampleKinds(entry.name(), plist::Elem(root));
        config::set(index, root, "");
    }
    answer.clear_configs();
    for (auto& build : *answer.mutable_star_base()->mutable_builds())
        if (build.type() == gb::BUILD_TYPE_HEADQUARTERS) *build.add_heroes() = sampleHero(gh::HERO_TYPE_TANK);
    gb::Build* corporateHQ = answer.mutable_star_base()->add_builds();
    *corporateHQ = records::build(900001, gb::BUILD_TYPE_CORPORATE_HQ);
    corporateHQ->mutable_position()->set_x(20);
    corporateHQ->mutable_position()->set_y(20);
    *answer.add_corporate_hq_reinforcements() = sampleReinforcement(0);
    answer.mutable_space_star_base()->set_last_uid(900002);
    gb::Build* spaceHQ = answer.mutable_space_star_base()->add_builds();
    *spaceHQ = records::build(900002, gb::BUILD_TYPE_SPACE_HEADQUARTERS);
    *spaceHQ->add_heroes() = sampleHero(gh::HERO_TYPE_HEALER);
    if (answer.has_attack_mode_data())
        *answer.mutable_attack_mode_data()->add_heroes() = sampleHero(gh::HERO_TYPE_KILLER);
    return answer;
}

// A second discount offer's product keys, as many as it keeps (its crystals entries are read
// beside them).
inline void fillDiscountV2Keys(game_logic::special_offers::SpecialOfferDiscount* offer) {
    offer->clear_purchase_product_keys();
    for (int i = 0; i < gameAPI::special_offers::kMaxDiscountPurchasesV2; ++i)
        offer->add_purchase_product_keys("k" + std::to_string(i));
}

// The gates of the profile's lists opened: every unlock (quests, missions and daily rewards are
// read only past theirs), and a second discount offer live until after now, its keys filled.
inline void openGates(game_logic::profile_data::ProfileData* answer, int64_t now) {
    namespace gu = game_logic::unlocks;
    answer->mutable_player_info()->clear_unlocks();
    for (int type = gu::UnlockType_MIN; type <= gu::UnlockType_MAX; ++type) {
        if (!gu::UnlockType_IsValid(type)) continue;
        auto* unlock = answer->mutable_player_info()->add_unlocks();
        unlock->set_type(gu::UnlockType(type));
        unlock->set_state(gu::OPENED);
    }
    game_logic::special_offers::SpecialOfferDiscount* offer = answer->mutable_special_offer_discount_v2();
    offer->set_type(game_logic::special_offers::Type(
        gameAPI::SpecialOffers::typeToProto(gameAPI::SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2)));
    offer->set_name("offer");
    offer->set_finish_timestamp(uint32_t(now + 86400));
    offer->set_player_see(true);
    fillDiscountV2Keys(offer);
}

// The second discount offer's lists, as openGates fills its keys.
constexpr const char* kDiscountV2Keys =
    "the offer keeps the first kMaxDiscountPurchasesV2, which the sample fills";
constexpr const char* kDiscountV2Crystals = "read beside the first kMaxDiscountPurchasesV2 keys only";

// The paths the load keeps nothing of in every mode; a reason that starts with "open" is a path
// no maker or gate of the checks reaches yet.
inline const NotKept& baseNotKept() {
    static const NotKept notKept = {
        {"guest_mode_data.", "read in guest mode only (AnswerLoadsGuestModeTest)"},
        {"replay_mode_data.", "read in replay mode only (AnswerLoadsReplayModeTest)"},
        {"event_mission_notifications", "read in the own event mode only (AnswerLoadsOwnEventModeTest)"},
        {"debug_units_attack_groups", "kept in the base's fixed table of developer attack groups, no heap"},
        {"debug_units_attack_groups.units",
         "kept in the base's fixed table of developer attack groups, no heap"},
        {"debug_technology_attack_groups",
         "kept in the base's fixed table of developer attack groups, no heap"},
        {"debug_heroes_attack_groups", "kept in the base's fixed table of developer attack groups, no heap"},
        {"ignored_chat_players", "kept in a fixed array of kMaxIgnoredChatPlayers names, no heap"},
        {"player_info.values_22", "not read by the program"},
        {"matches", "the profile's own match list is not read (match logs come in their own answer)"},
        {"matches.", "the profile's own match list is not read (match logs come in their own answer)"},
        {"event_messages.action_args", "not read by the program"},
        {"strings_30", "not read by the program"},
        {"strings_96", "not read by the program"},
        {"space_maps", "not read by the program"},
        {"special_offers", "not read by the program (the offers are read one per kind)"},
        {"star_base_presets.", "not read by the program"},
        {"configs", "config names the program does not know are passed over"},
        {"key_value_storage.values", "only the saved profile's two keys are read, not kept"},
        {"gdpr_agreement_versions", "compared with the agreements the service holds, not kept"},
        {"event_attack_info.attacker_names", "only the first two names are read, when shown"},
        {"revenge.available_trophies", "the first kNumTrophies are read into a fixed table"},
        {"star_base.decorations",
         "the load keeps the first kMaxDecorations (64), which the sample fills; one line"},
        {"star_base.garbages", "the load keeps the first kMaxGarbages, which the sample fills; one report"},
        {"star_base.phantom_objects", "phantoms share the garbage cap the sample fills"},
        {"star_base.purchased_surfaces", "values past the surface count are refused with one report"},
        {"star_base.space_tiles", "read in the space state only"},
        {"star_base.builds.star_ships",
         "held by the answer's first building, no star port: only ports read ships"},
        {"space_star_base.builds.star_ships",
         "held by the first building, no star port: only ports read ships"},
        {"space_star_base.garbages", "not read: the separate space base gives its tiles and buildings only"},
        {"space_star_base.decorations",
         "not read: the separate space base gives its tiles and buildings only"},
        {"space_star_base.purchased_surfaces",
         "not read: the separate space base gives its tiles and buildings only"},
        {"space_star_base.phantom_objects",
         "not read: the separate space base gives its tiles and buildings only"},
        {"space_star_base.player_modules.",
         "not read: the separate space base gives its tiles and buildings only"},
        {"corporate_hq_reinforcements",
         "summed by type and level into the corporate headquarters' fixed table of kMaxReinforcements, no "
         "heap; refused entries reported once"},
        {"company_missions", "kept in a fixed table of kMaxCompanyMissions, no heap; one report past it"},
        {"drones", "kept in a fixed table of kMaxAdditionalDrones, no heap; one report past it"},
        {"special_offer_fortune.items.sync_action.",
         "a segment reads its action's type, count, resource and module tier; winners go to a fixed table"},
        {"special_offer_discount_v2.purchase_product_keys", kDiscountV2Keys},
        {"special_offer_discount_v2.purchase_product_keys_to_crystals", kDiscountV2Crystals},
    };
    return notKept;
}

// The paths of a profile answer in a mode whose load keeps nothing of them: baseNotKept, less the
// lists the mode reads, with those it leaves unread (StarBase::load: the own base's lists behind
// modeOwn, the attacker's record in attack and replay modes, the mode's own record).
inline NotKept modeNotKept(game_logic::profile_data::ModeType mode) {
    namespace pd = game_logic::profile_data;
    NotKept notKept = baseNotKept();
    const struct Row {
        bool applies;
        std::vector<const char*> paths;
        const char* reason; // nullptr: the mode reads the paths
    } rows[] = {
        {mode != pd::MODE_OWN && mode != pd::MODE_OWN_EVENT,
         {"player_rewards", "quests", "revenge.", "drones", "special_offer_discount.purchase_product_keys",
          "special_offer_discount_v2.purchase_product_keys",
          "special_offer_discount_v2.purchase_product_keys_to_crystals",
          "special_offer_discount.purchase_product_keys_to_crystals"},
         "read for the own base only (modeOwn)"},
        {mode != pd::MODE_ATTACK && mode != pd::MODE_REPLAY,
         {"attack_mode_data."},
         "read in attack and replay modes only"},
        {mode == pd::MODE_ATTACK || mode == pd::MODE_REPLAY,
         {"attack_mode_data.player_info.values_22"},
         "not read by the program"},
        {mode == pd::MODE_ATTACK || mode == pd::MODE_REPLAY,
         {"attack_mode_data.star_ports"},
         "the attack keeps the first AttackInfo::kMaxStarPorts ports"},
        {mode == pd::MODE_ATTACK || mode == pd::MODE_REPLAY,
         {"attack_mode_data.trophies_by_stars", "attack_mode_data.war_points_by_stars"},
         "read for three star counts into a fixed table"},
        {mode == pd::MODE_ATTACK,
         {"tutorial_data.infos", "tutorial_data.infos.args"},
         "the attack reads the attacker's tutorial"},
        {mode == pd::MODE_REPLAY,
         {"attack_mode_data.tutorial_data."},
         "the attacker's tutorial is read in attack mode only"},
        {mode == pd::MODE_GUEST, {"guest_mode_data."}, nullptr},
        {mode == pd::MODE_GUEST, {"guest_mode_data.player_info.values_22"}, "not read by the program"},
        {mode == pd::MODE_REPLAY, {"replay_mode_data."}, nullptr},
        {mode == pd::MODE_REPLAY, {"replay_mode_data.values"}, "not read by the program"},
        {mode == pd::MODE_OWN_EVENT,
         {"event_mission_notifications"},
         "the load keeps the first kMaxEventMissionNotifications (512 of 8 bytes), below half the door's "
         "cap"},
        {mode == pd::MODE_EDITOR,
         {"space_star_base.builds", "space_star_base.builds.", "space_star_base.space_tiles"},
         "the editor does not read the space base"},
    };
    for (const Row& row : rows)
        for (const char* path : row.paths)
            if (row.applies && row.reason)
                notKept[path] = row.reason;
            else if (row.applies)
                notKept.erase(path);
    return notKept;
}

// Makers of the profile's lists whose entries load only with config-known values: modules of every
// type and tier (the module tests' records), and quests of a group the quests config lists, named
// q<i> (the quest tests' config entries); quests is the config to list them in.
inline void setProfileMakers(AnswerFields* fields, plist::Elem quests, int count) {
    plist::Elem group = quests.addArray("answer_check");
    for (int i = 0; i < count; ++i) {
        plist::Elem entry = group.addDict(nullptr);
        entry.addString("name", ("q" + std::to_string(i)).c_str());
        entry.addString("action", "client_manual");
        entry.addInt("amount", 1);
    }
    // A theme's parameters, each named apart with a value (one without a value is not kept).
    const auto themeArg = [](int i) {
        game_logic::user_actions::StarBaseUserActionArg arg;
        arg.set_name("p" + std::to_string(i));
        arg.set_int_value(i);
        return arg.SerializeAsString();
    };
    for (const char* path : {"tutorial_data.infos.args", "attack_mode_data.tutorial_data.infos.args"})
        fields->setMaker(path, themeArg);
    fields->setMaker("corporate_hq_reinforcements",
                     [](int i) { return sampleReinforcement(i).SerializeAsString(); });
    fields->setMaker("quests", [](int i) {
        game_logic::quests::Quest quest;
        quest.set_name("q" + std::to_string(i));
        quest.set_group("answer_check");
        return quest.SerializeAsString();
    });
    const auto module = [](int i) {
        return moduleRecord(uint32_t(100000 + i), i % gameAPI::Module::numTypes,
                            (i / gameAPI::Module::numTypes) % gameAPI::Module::numTiers, 1, false)
            .SerializeAsString();
    };
    for (const char* path :
         {"modules", "player_modules.modules", "star_base.player_modules.modules",
          "space_star_base.player_modules.modules", "attack_mode_data.player_modules.modules",
          "rewards_modules.modules", "revenge.best_match.rewards_modules.modules",
          "revenge.attack_match.rewards_modules.modules"})
        fields->setMaker(path, module);
}

} // namespace test
