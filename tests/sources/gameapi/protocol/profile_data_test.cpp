#include "proto/profile_data.pb.h"
#include "tests/sources/gameapi/protocol/golden_util.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <gtest/gtest.h>

namespace profile_data_test {

using namespace game_logic::profile_data;
namespace pr = profile_records;
using wire::Bytes;

namespace {

// player_id "p", player_info {name "n", exp 0, rank 1, trophies 0, in_tutorial false},
// star_base {last_uid 100}, mode MODE_OWN, client_account_flag true (tag C0 3E).
const Bytes kMinimalProfile = {0x0A, 0x01, 'p',  0x1A, 0x0B, 0x0A, 0x01, 'n',  0x10, 0x00, 0x18, 0x01, 0x20,
                               0x00, 0x40, 0x00, 0x22, 0x02, 0x08, 0x64, 0x48, 0x01, 0xC0, 0x3E, 0x01};

ProfileData minimalProfile() {
    ProfileData p;
    p.set_player_id("p");
    *p.mutable_player_info() = pr::playerInfo("n");
    p.mutable_star_base()->set_last_uid(100);
    p.set_mode(MODE_OWN);
    p.set_client_account_flag(true);
    return p;
}

} // namespace

TEST(ProfileDataWire, GoldenBytes) {
    KeyValueStorage storage;
    auto* entry = storage.add_values();
    entry->set_key("k");
    entry->set_value("v");
    ProfileData tags;
    tags.add_developer_available_actions(MANAGE_MISSION);
    tags.set_corporation_id("c");
    tags.mutable_revenge();
    tags.set_heroes_discount_end_timestamp(1);
    ProfileData defaults;
    defaults.set_mode(MODE_OWN);
    defaults.set_num_missions_need_to_complete_for_multiplayer(10);
    defaults.set_video_ads_flag(true);
    golden::expectCases({
        golden::bytesOf("minimal profile with the account flag", minimalProfile(), kMinimalProfile),
        golden::bytesOf("key-value entries take the tag 82 01", storage,
                        {0x82, 0x01, 0x06, 0x0A, 0x01, 'k', 0x12, 0x01, 'v'}),
        golden::bytesOf("fields below 16 one byte, from 16 two bytes, empty messages present", tags,
                        {0x78, 0x03, 0x82, 0x01, 0x01, 'c', 0x92, 0x04, 0x00, 0xA0, 0x06, 0x01}),
        golden::bytesOf("values equal to their defaults are written once set", defaults,
                        {0x48, 0x01, 0xE8, 0x01, 0x0A, 0xF8, 0x05, 0x01}),
        golden::bytesOf("nothing is written for an empty message", ProfileData(), {}),
    });
    ProfileData parsed;
    ASSERT_TRUE(parsed.ParseFromString(wire::str(kMinimalProfile)));
    EXPECT_EQ(parsed.player_id(), "p");
    EXPECT_EQ(parsed.star_base().last_uid(), 100u);
    EXPECT_TRUE(parsed.client_account_flag());
}

TEST(ProfileDataWire, LootPercentsByFieldNumber) {
    GrabResourcePercent loot;
    loot.set_storages_percent(10);
    loot.set_mines_percent(30);
    golden::expectCases(
        {golden::bytesOf("storages in field 1, mines in field 2", loot, {0x08, 0x0A, 0x10, 0x1E})});
    GrabResourcePercent parsed;
    ASSERT_TRUE(parsed.ParseFromString(wire::str({0x10, 0x1E})));
    EXPECT_FALSE(parsed.has_storages_percent());
    EXPECT_EQ(parsed.mines_percent(), 30u);
}

TEST(ProfileDataWire, ModeValues) {
    const struct {
        int32_t mode;
        bool parses;
    } cases[] = {{1, true}, {7, true}, {8, true}, {9, false}, {0, false}};
    for (const auto& c : cases) {
        Bytes bytes = kMinimalProfile;
        bytes[21] = uint8_t(c.mode); // the value of the mode field (48 01)
        ProfileData p;
        EXPECT_EQ(p.ParseFromString(wire::str(bytes)), c.parses) << c.mode;
        if (!c.parses) {
            EXPECT_FALSE(p.has_mode()) << c.mode;
            ProfileData partial;
            ASSERT_TRUE(partial.ParsePartialFromString(wire::str(bytes)));
            EXPECT_EQ(wire::bytes(partial.SerializePartialAsString()),
                      wire::cat({Bytes(kMinimalProfile.begin(), kMinimalProfile.begin() + 20),
                                 {0xC0, 0x3E, 0x01},
                                 {0x48, uint8_t(c.mode)}}))
                << "the invalid mode goes behind the known fields";
        }
    }
}

TEST(ProfileDataWire, UnknownEnumValuesAreKeptAndWrittenBack) {
    const Bytes known = Bytes(kMinimalProfile.begin(), kMinimalProfile.end() - 3); // without field 1000
    golden::expectCases({
        golden::decodes<ProfileData>(
            "developer actions 1, 4, 2 unpacked", wire::cat({known, {0x78, 0x01, 0x78, 0x04, 0x78, 0x02}}),
            wire::cat({known, {0x78, 0x01, 0x78, 0x02, 0x78, 0x04}}),
            [](const ProfileData& m) -> std::string {
                return m.developer_available_actions_size() == 2 && m.developer_available_actions(1) == 2
                           ? ""
                           : "list";
            }),
        golden::decodes<ProfileData>("developer actions 1, 4, 2 packed",
                                     wire::cat({known, wire::packed(15, {1, 4, 2})}),
                                     wire::cat({known, {0x78, 0x01, 0x78, 0x02, 0x78, 0x04}}),
                                     [](const ProfileData& m) -> std::string {
                                         return m.developer_available_actions_size() == 2 ? "" : "list";
                                     }),
        golden::decodes<ProfileData>("developer actions mixed",
                                     wire::cat({known, {0x78, 0x01}, wire::packed(15, {4, 2})}),
                                     wire::cat({known, {0x78, 0x01, 0x78, 0x02, 0x78, 0x04}}),
                                     [](const ProfileData& m) -> std::string {
                                         return m.developer_available_actions_size() == 2 ? "" : "list";
                                     }),
        golden::decodes<ProfileData>("duel status 6 reads as 1", wire::cat({known, {0x98, 0x02, 0x06}}),
                                     wire::cat({known, {0x98, 0x02, 0x06}}),
                                     [](const ProfileData& m) -> std::string {
                                         return !m.has_duel_status() && m.duel_status() == 1 ? ""
                                                                                             : "status kept";
                                     }),
        golden::decodes<ProfileData>("reward kind 16 is left out of the list",
                                     wire::cat({known, {0x88, 0x02, 0x10, 0x88, 0x02, 0x03}}),
                                     wire::cat({known, {0x88, 0x02, 0x03, 0x88, 0x02, 0x10}}),
                                     [](const ProfileData& m) -> std::string {
                                         return m.reward_event_types_size() == 1 ? "" : "list";
                                     }),
        golden::decodes<ReplayModeData>(
            "match type 6", {0x0A, 0x01, 'r', 0x18, 0x06}, {0x0A, 0x01, 'r', 0x18, 0x06},
            [](const ReplayModeData& m) -> std::string {
                return !m.has_match_type() && m.match_type() == 1 ? "" : "match kept";
            }),
        golden::decodes<KeyValueStorage>("an entry under another number stays unknown",
                                         {0x0A, 0x03, 0x0A, 0x01, 'k'}, {0x0A, 0x03, 0x0A, 0x01, 'k'},
                                         [](const KeyValueStorage& m) -> std::string {
                                             return m.values_size() == 0 ? "" : "entry taken";
                                         }),
        golden::decodes<ProfileAdvisers>(
            "fields 1 to 4 of the advisers are unknown", {0x08, 0x01, 0x20, 0x02}, {0x08, 0x01, 0x20, 0x02},
            [](const ProfileAdvisers& m) -> std::string { return m.has_premium_adviser() ? "adviser" : ""; }),
    });
}

namespace {

struct PackedCase {
    const char* name;
    std::function<std::string()> problem;
};

// A repeated scalar field given packed, unpacked and mixed decodes to the same list and is
// written back unpacked.
template <class M>
PackedCase packedCase(const char* name, const Bytes& prefix, uint32_t field, std::vector<int64_t> values) {
    return {name, [prefix, field, values]() -> std::string {
                Bytes packedRun;
                Bytes unpacked = prefix;
                for (int64_t v : values) {
                    packedRun = wire::cat({packedRun, wire::varint(uint64_t(v))});
                    unpacked = wire::cat({unpacked, wire::vfield(field, v)});
                }
                const Bytes packed = wire::cat({prefix, wire::lfield(field, packedRun)});
                Bytes mixed = wire::cat({prefix, wire::vfield(field, values[0])});
                Bytes rest;
                for (size_t i = 1; i < values.size(); ++i)
                    rest = wire::cat({rest, wire::varint(uint64_t(values[i]))});
                mixed = wire::cat({mixed, wire::lfield(field, rest)});
                for (const Bytes* input : std::array<const Bytes*, 3>{&packed, &unpacked, &mixed}) {
                    M m;
                    if (!m.ParsePartialFromString(wire::str(*input)))
                        return "does not parse " + wire::hex(*input);
                    const Bytes again = wire::bytes(m.SerializePartialAsString());
                    if (again != unpacked) return "writes " + wire::hex(again) + " for " + wire::hex(*input);
                }
                return {};
            }};
}

} // namespace

TEST(ProfileDataWire, PackedAndUnpackedRepeatedScalars) {
    const Bytes known = Bytes(kMinimalProfile.begin(), kMinimalProfile.end() - 3);
    const Bytes replay = {0x0A, 0x01, 'r'};
    const Bytes attack = {0x0A, 0x00, 0x28, 0x05}; // empty player_info, attacker_hq_level 5
    const PackedCase cases[] = {
        packedCase<ProfileData>("developer actions", known, 15, {1, 2, 3}),
        packedCase<ProfileData>("reward kinds", known, 33, {0, 5, 15}),
        packedCase<ProfileData>("agreement versions", known, 87, {3, 300, 70000}),
        packedCase<StarBase>("purchased surfaces", {0x08, 0x01}, 14, {2, 9, 0}),
        packedCase<AttackModeData>("trophies by stars, negative first", attack, 11, {-5, 10, 20, 30, 40, 50}),
        packedCase<AttackModeData>("war points by stars", attack, 12, {1, 2}),
        packedCase<ReplayModeData>("replay values", replay, 2, {-1, 7}),
        packedCase<Revenge>("available trophies", {}, 3, {10, 20, 30, 40, 50}),
    };
    for (const PackedCase& c : cases)
        EXPECT_EQ(c.problem(), "") << c.name;
}

TEST(ProfileDataWire, RequiredFieldsFailTheParse) {
    const ProfileData complete = pr::fullProfile();
    StarBasePresets presets;
    *presets.add_presets() = complete.star_base_presets(0);
    using P = ProfileData;
    const std::vector<wire::RequiredField> fields = {
        wire::required<P>("player_id", complete, [](P* m) { m->clear_player_id(); }),
        wire::required<P>("player_info", complete, [](P* m) { m->clear_player_info(); }),
        wire::required<P>("player_info.trophies", complete,
                          [](P* m) { m->mutable_player_info()->clear_trophies(); }),
        wire::required<P>("star_base", complete, [](P* m) { m->clear_star_base(); }),
        wire::required<P>("star_base.last_uid", complete,
                          [](P* m) { m->mutable_star_base()->clear_last_uid(); }),
        wire::required<P>("mode", complete, [](P* m) { m->clear_mode(); }),
        wire::required<P>("star_base.builds[0].level", complete,
                          [](P* m) { m->mutable_star_base()->mutable_builds(0)->clear_level(); }),
        wire::required<P>("star_base.garbages[0].uid", complete,
                          [](P* m) { m->mutable_star_base()->mutable_garbages(0)->clear_uid(); }),
        wire::required<P>("star_base.decorations[0].type", complete,
                          [](P* m) { m->mutable_star_base()->mutable_decorations(0)->clear_type(); }),
        wire::required<P>("star_base.phantom_objects[0].uid", complete,
                          [](P* m) { m->mutable_star_base()->mutable_phantom_objects(0)->clear_uid(); }),
        wire::required<P>("star_base.player_modules.num_slots", complete,
                          [](P* m) { m->mutable_star_base()->mutable_player_modules()->clear_num_slots(); }),
        wire::required<P>("star_base.space_tiles[0].build_process.process_data.duration", complete,
                          [](P* m) {
                              m->mutable_star_base()
                                  ->mutable_space_tiles(0)
                                  ->mutable_build_process()
                                  ->mutable_process_data()
                                  ->clear_duration();
                          }),
        wire::required<P>("space_star_base.last_uid", complete,
                          [](P* m) { m->mutable_space_star_base()->clear_last_uid(); }),
        wire::required<P>(
            "profile_advisers.premium_adviser.end_time", complete,
            [](P* m) { m->mutable_profile_advisers()->mutable_premium_adviser()->clear_end_time(); }),
        wire::required<P>("shields[0].is_active", complete,
                          [](P* m) { m->mutable_shields(0)->clear_is_active(); }),
        wire::required<P>("configs[0].name", complete, [](P* m) { m->mutable_configs(0)->clear_name(); }),
        wire::required<P>("configs[0].data", complete, [](P* m) { m->mutable_configs(0)->clear_data(); }),
        wire::required<P>("configs[0].md5", complete, [](P* m) { m->mutable_configs(0)->clear_md5(); }),
        wire::required<P>("guest_mode_data.player_info", complete,
                          [](P* m) { m->mutable_guest_mode_data()->clear_player_info(); }),
        wire::required<P>("guest_mode_data.player_info.name", complete,
                          [](P* m) { m->mutable_guest_mode_data()->mutable_player_info()->clear_name(); }),
        wire::required<P>("attack_mode_data.player_info", complete,
                          [](P* m) { m->mutable_attack_mode_data()->clear_player_info(); }),
        wire::required<P>("attack_mode_data.attacker_hq_level", complete,
                          [](P* m) { m->mutable_attack_mode_data()->clear_attacker_hq_level(); }),
        wire::required<P>(
            "attack_mode_data.star_ports[0].star_port_uid", complete,
            [](P* m) { m->mutable_attack_mode_data()->mutable_star_ports(0)->clear_star_port_uid(); }),
        wire::required<P>(
            "attack_mode_data.star_ports[0].units_capacity", complete,
            [](P* m) { m->mutable_attack_mode_data()->mutable_star_ports(0)->clear_units_capacity(); }),
        wire::required<P>(
            "attack_mode_data.war_star_bases[0].destroy_percent", complete,
            [](P* m) { m->mutable_attack_mode_data()->mutable_war_star_bases(0)->clear_destroy_percent(); }),
        wire::required<P>(
            "attack_mode_data.war_star_bases[0].selected", complete,
            [](P* m) { m->mutable_attack_mode_data()->mutable_war_star_bases(0)->clear_selected(); }),
        wire::required<P>(
            "attack_mode_data.corporation_info.trophies", complete,
            [](P* m) { m->mutable_attack_mode_data()->mutable_corporation_info()->clear_trophies(); }),
        wire::required<P>(
            "attack_mode_data.premium_adviser.active", complete,
            [](P* m) { m->mutable_attack_mode_data()->mutable_premium_adviser()->clear_active(); }),
        wire::required<P>("attack_mode_data.mini_boosts[0].level", complete,
                          [](P* m) { m->mutable_attack_mode_data()->mutable_mini_boosts(0)->clear_level(); }),
        wire::required<P>("replay_mode_data.replay", complete,
                          [](P* m) { m->mutable_replay_mode_data()->clear_replay(); }),
        wire::required<P>("company_missions[0].name", complete,
                          [](P* m) { m->mutable_company_missions(0)->clear_name(); }),
        wire::required<P>("company_missions[0].resources[0].type", complete,
                          [](P* m) { m->mutable_company_missions(0)->mutable_resources(0)->clear_type(); }),
        wire::required<P>(
            "company_missions[0].extra_resources[0].type", complete,
            [](P* m) { m->mutable_company_missions(0)->mutable_extra_resources(0)->clear_type(); }),
        wire::required<P>("corporation_info.id", complete,
                          [](P* m) { m->mutable_corporation_info()->clear_id(); }),
        wire::required<P>("corporation_info.name", complete,
                          [](P* m) { m->mutable_corporation_info()->clear_name(); }),
        wire::required<P>("corporation_info.level", complete,
                          [](P* m) { m->mutable_corporation_info()->clear_level(); }),
        wire::required<P>("corporation_info.trophies", complete,
                          [](P* m) { m->mutable_corporation_info()->clear_trophies(); }),
        wire::required<P>("corporation_info.player_position", complete,
                          [](P* m) { m->mutable_corporation_info()->clear_player_position(); }),
        wire::required<P>("key_value_storage.values[0].key", complete,
                          [](P* m) { m->mutable_key_value_storage()->mutable_values(0)->clear_key(); }),
        wire::required<P>("special_offer.name", complete,
                          [](P* m) { m->mutable_special_offer()->clear_name(); }),
        wire::required<P>(
            "special_offer.localised_backgrounds[0].localisation", complete,
            [](P* m) { m->mutable_special_offer()->mutable_localised_backgrounds(0)->clear_localisation(); }),
        wire::required<P>("special_offer_discount.player_see", complete,
                          [](P* m) { m->mutable_special_offer_discount()->clear_player_see(); }),
        wire::required<
            P>("special_offer_fortune.items[0].sync_action.fortune_jeckpot_winners[0].id", complete,
               [](P* m) {
                   m->mutable_special_offer_fortune()
                       ->mutable_items(0)
                       ->mutable_sync_action()
                       ->mutable_fortune_jeckpot_winners(0)
                       ->clear_id();
               }),
        wire::required<P>("special_offer_monetizer.type", complete,
                          [](P* m) { m->mutable_special_offer_monetizer()->clear_type(); }),
        wire::required<P>("special_offer_buildings.building_uid", complete,
                          [](P* m) { m->mutable_special_offer_buildings()->clear_building_uid(); }),
        wire::required<P>("special_offer_discount_v2.name", complete,
                          [](P* m) { m->mutable_special_offer_discount_v2()->clear_name(); }),
        wire::required<P>("star_base_presets[0].builds[0].uid", complete,
                          [](P* m) { m->mutable_star_base_presets(0)->mutable_builds(0)->clear_uid(); }),
        wire::required<P>(
            "star_base_presets[0].decorations[0].position", complete,
            [](P* m) { m->mutable_star_base_presets(0)->mutable_decorations(0)->clear_position(); }),
        wire::required<P>("player_rewards[0].id", complete,
                          [](P* m) { m->mutable_player_rewards(0)->clear_id(); }),
        wire::required<P>(
            "event_rewards[0].reward_item.item_type", complete,
            [](P* m) { m->mutable_event_rewards(0)->mutable_reward_item()->clear_item_type(); }),
        wire::required<P>("mini_boosts[0].end_timestamp", complete,
                          [](P* m) { m->mutable_mini_boosts(0)->clear_end_timestamp(); }),
        wire::required<P>("ar_game_state.is_active", complete,
                          [](P* m) { m->mutable_ar_game_state()->clear_is_active(); }),
        wire::required<StarBasePresets>(
            "StarBasePresets.presets[0].builds[0].type", presets,
            [](StarBasePresets* m) { m->mutable_presets(0)->mutable_builds(0)->clear_type(); }),
    };
    wire::expectRequired(fields);
}

TEST(ProfileDataWire, OptionalRecordsParse) {
    ProfileData p = pr::profile(MODE_OWN);
    p.add_configs()->set_name("units");
    p.mutable_configs(0)->set_data("<plist/>");
    p.mutable_configs(0)->set_md5(""); // present but empty: the config store computes it
    p.mutable_key_value_storage()->add_values()->set_key("profileServer");
    p.mutable_revenge();
    p.mutable_authorization_special_offer();
    p.add_drones();
    ProfileData parsed;
    ASSERT_TRUE(parsed.ParseFromString(p.SerializeAsString()));
    EXPECT_TRUE(parsed.configs(0).has_md5());
    EXPECT_FALSE(parsed.key_value_storage().values(0).has_value());
    EXPECT_EQ(parsed.key_value_storage().values(0).value(), "");
    EXPECT_TRUE(parsed.has_revenge());
    EXPECT_EQ(parsed.SerializeAsString(), p.SerializeAsString());

    CorporationInfo corporation = pr::corporation("c");
    corporation.set_name(std::string(200, 'n'));
    CorporationInfo again;
    ASSERT_TRUE(again.ParseFromString(corporation.SerializeAsString()));
    EXPECT_EQ(again.name().size(), 200u); // the wire carries the whole name
}

TEST(ProfileDataWire, SecondStarBaseOccurrenceMerges) {
    StarBase first;
    first.set_last_uid(5);
    *first.add_builds() = records::build(1, game_logic::builds::BUILD_TYPE_WALL);
    StarBase second;
    second.set_next_action_number(9);
    *second.add_builds() = records::build(2, game_logic::builds::BUILD_TYPE_WALL);
    const Bytes head = Bytes(kMinimalProfile.begin(), kMinimalProfile.begin() + 16);
    const Bytes tail = Bytes(kMinimalProfile.begin() + 20, kMinimalProfile.end());
    const Bytes input = wire::cat({head, wire::lfield(4, first.SerializeAsString()),
                                   wire::lfield(4, second.SerializePartialAsString()), tail});
    ProfileData p;
    ASSERT_TRUE(p.ParseFromString(wire::str(input)));
    EXPECT_EQ(p.star_base().last_uid(), 5u);
    EXPECT_EQ(p.star_base().next_action_number(), 9u);
    ASSERT_EQ(p.star_base().builds_size(), 2);
    EXPECT_EQ(p.star_base().builds(1).uid(), 2u);
}

TEST(ProfileDataAccessors, DefaultsOfFreshAndAbsentRecords) {
    const ProfileData fresh;
    EXPECT_EQ(fresh.mode(), MODE_OWN);
    EXPECT_EQ(fresh.duel_status(), game_logic::pvp_duel::DuelStatus(1));
    EXPECT_EQ(fresh.num_missions_need_to_complete_for_multiplayer(), 10u);
    EXPECT_TRUE(fresh.flag_20());
    EXPECT_TRUE(fresh.flag_28());
    EXPECT_TRUE(fresh.flag_50());
    EXPECT_TRUE(fresh.video_ads_flag());
    EXPECT_FALSE(fresh.has_mode());
    EXPECT_FALSE(fresh.has_video_ads_flag());
    EXPECT_EQ(ReplayModeData().match_type(), game_logic::pvp_match::MatchType(1));

    ProfileData parsed;
    ASSERT_TRUE(parsed.ParseFromString(wire::str(kMinimalProfile)));
    EXPECT_FALSE(parsed.has_attack_mode_data());
    EXPECT_EQ(&parsed.attack_mode_data(), &AttackModeData::default_instance());
    EXPECT_TRUE(parsed.attack_mode_data().has_next());
    EXPECT_TRUE(parsed.attack_mode_data().timer_enabled());
    EXPECT_FALSE(parsed.attack_mode_data().ignore_resource_loot_coef());
    EXPECT_EQ(&parsed.attack_mode_data().player_info(),
              &game_logic::player_info::PlayerInfo::default_instance());
    // Defaults are not written back unless received or set.
    EXPECT_EQ(wire::bytes(parsed.SerializeAsString()), kMinimalProfile);

    ProfileData strings;
    EXPECT_EQ(strings.player_id(), "");
    std::string* id = strings.mutable_player_id();
    EXPECT_TRUE(strings.has_player_id());
    EXPECT_NE(id, &ProfileData::default_instance().player_id());
    EXPECT_EQ(ProfileData::default_instance().player_id(), "");
}

TEST(ProfileDataAccessors, ClearKeepsTheSubMessageObject) {
    ProfileData p = pr::fullProfile();
    const AttackModeData* before = &p.attack_mode_data();
    p.clear_attack_mode_data();
    EXPECT_FALSE(p.has_attack_mode_data());
    EXPECT_EQ(&p.attack_mode_data(), before);
    EXPECT_NE(&p.attack_mode_data(), &AttackModeData::default_instance());
    EXPECT_FALSE(p.attack_mode_data().has_player_info());
    EXPECT_FALSE(p.attack_mode_data().has_attacker_hq_level());
    EXPECT_EQ(p.attack_mode_data().star_ports_size(), 0);

    // A parse into a used message reuses its objects and leaves nothing of the last answer.
    ASSERT_TRUE(p.ParseFromString(wire::str(kMinimalProfile)));
    EXPECT_FALSE(p.has_attack_mode_data());
    EXPECT_EQ(p.player_rewards_size(), 0);
    EXPECT_EQ(wire::bytes(p.SerializeAsString()), kMinimalProfile);
}

TEST(ProfileDataAccessors, SwapExchangesFieldsAndUnknownFields) {
    ProfileData a;
    ASSERT_TRUE(a.ParsePartialFromString(wire::str(wire::cat({kMinimalProfile, {0xF8, 0x7D, 0x07}}))));
    ProfileData b = pr::profile(MODE_GUEST);
    const std::string aBytes = a.SerializeAsString();
    const std::string bBytes = b.SerializeAsString();
    a.Swap(&a);
    EXPECT_EQ(a.SerializeAsString(), aBytes);
    a.Swap(&b);
    EXPECT_EQ(a.SerializeAsString(), bBytes);
    EXPECT_EQ(b.SerializeAsString(), aBytes);
    EXPECT_EQ(b.mode(), MODE_OWN);
}

} // namespace profile_data_test
