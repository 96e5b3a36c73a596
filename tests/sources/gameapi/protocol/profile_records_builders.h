// Builders of the reward, settings, shield, space-tile, offer and profile records: small helpers
// over the generated classes, and complete records (every required field set, every nested
// record present) from which a test takes one field away.
#pragma once

#include "proto/profile_data.pb.h"
#include "proto/rewards.pb.h"
#include "proto/settings.pb.h"
#include "proto/shield.pb.h"
#include "proto/space_tile.pb.h"
#include "proto/special_offers.pb.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"

#include <string>

namespace profile_records {

namespace gl = game_logic;
namespace so = game_logic::special_offers;
namespace pd = game_logic::profile_data;

inline gl::rewards::RewardItem rewardItem(gl::rewards::RewardItemType type, uint32_t count) {
    gl::rewards::RewardItem item;
    item.set_visualization_type(gl::rewards::GOLD_CHEST);
    item.set_item_type(type);
    item.set_count(count);
    return item;
}

inline gl::rewards::RewardItem moduleItem(gl::modules::TierType tier) {
    gl::rewards::RewardItem item = rewardItem(gl::rewards::MODULE, 1);
    *item.mutable_module() = records::moduleReward();
    item.mutable_module()->set_tier(tier);
    return item;
}

inline gl::modules::Chip chip(gl::modules::TierType tier, uint32_t count) {
    gl::modules::Chip c;
    c.set_tier(tier);
    c.set_count(count);
    return c;
}

inline gl::rewards::PlayerReward playerReward(uint32_t id, gl::rewards::RewardEventType type) {
    gl::rewards::PlayerReward reward;
    reward.set_id(id);
    reward.set_event_type(type);
    return reward;
}

// A player reward with an item of every nested kind and every event record.
inline gl::rewards::PlayerReward fullPlayerReward() {
    gl::rewards::PlayerReward reward = playerReward(7, gl::rewards::CHIPS_REMOVE);
    *reward.add_items() = moduleItem(gl::modules::TIER_TYPE_RARE);
    auto* cards = reward.add_items();
    *cards = rewardItem(gl::rewards::HERO_CARDS, 5);
    cards->mutable_hero_card()->set_hero_type(gl::heroes::HERO_TYPE_KILLER);
    *reward.mutable_chips_remove_event_info()->add_chips() = chip(gl::modules::TIER_TYPE_SIMPLE, 3);
    reward.mutable_ratings_season_event_info()->set_medals(4);
    reward.mutable_corporation_war_event_info()->set_player_place(2);
    reward.mutable_league_tournament_event_info()->set_place(1);
    reward.mutable_tournament_reward_event_info()->set_place(1);
    reward.mutable_war_event_info()->set_reward_group(-1);
    reward.mutable_compensation_event_info()->set_title("sorry");
    reward.mutable_monetizer_event_info()->set_title("m");
    reward.mutable_rate_game_event_info()->set_title("rate");
    reward.mutable_valuable_cargo_event_info()->set_title("cargo");
    reward.mutable_pvp_duel_tournament_event_info()->set_value(1);
    reward.mutable_pvp_duel_event_info()->set_value(2);
    return reward;
}

inline gl::rewards::EventReward eventReward(uint32_t points, bool collected) {
    gl::rewards::EventReward reward;
    *reward.mutable_reward_item() = rewardItem(gl::rewards::CRYSTALS, 10);
    reward.set_points(points);
    reward.set_collected(collected);
    return reward;
}

inline gl::rewards::Reward reward() {
    gl::rewards::Reward r;
    r.set_event_type(gl::rewards::RAID);
    r.set_value_2(2);
    r.set_text_3("three");
    r.set_value_4(4);
    r.set_value_5(5);
    r.set_win_criteria(gl::rewards::WIN_CRITERIA_2);
    r.set_signed_value_7(-7);
    r.set_signed_value_8(8);
    r.set_value_9(9);
    r.set_value_10(10);
    r.set_flag_11(true);
    *r.mutable_reward_modules()->add_locked_boxes() = records::lockedBox(1, gl::modules::TIER_TYPE_RARE);
    return r;
}

inline gl::shield::Shield shield(gl::shield::ShieldType type, bool active, uint32_t start, uint32_t end,
                                 uint32_t reload) {
    gl::shield::Shield s;
    s.set_type(type);
    s.set_is_active(active);
    s.set_start_time(start);
    s.set_end_time(end);
    s.set_reload_time(reload);
    return s;
}

inline gl::space_tile::SpaceTile spaceTile(uint32_t uid, int32_t x, int32_t y) {
    gl::space_tile::SpaceTile tile;
    tile.set_uid(uid);
    *tile.mutable_position() = records::position(x, y);
    return tile;
}

inline so::ResourceUrlWithFormat urlWithFormat(const std::string& format, const std::string& url) {
    so::ResourceUrlWithFormat entry;
    entry.set_format(format);
    entry.set_url(url);
    return entry;
}

// A picture whose lists hold one entry each, for hd and sd.
inline so::ResourceUrl resourceUrl(const std::string& format, const std::string& hdUrl,
                                   const std::string& sdUrl) {
    so::ResourceUrl urls;
    *urls.add_hd_urls() = urlWithFormat(format, hdUrl);
    *urls.add_sd_urls() = urlWithFormat(format, sdUrl);
    return urls;
}

inline so::LocalisedBackground background(int32_t localisation, const so::ResourceUrl& urls) {
    so::LocalisedBackground entry;
    *entry.mutable_image_url() = urls;
    entry.set_localisation(localisations::Localisation(localisation));
    return entry;
}

inline so::LocalisedVideo video(int32_t localisation, const so::ResourceUrl& urls) {
    so::LocalisedVideo entry;
    *entry.mutable_zip_url() = urls;
    entry.set_localisation(localisations::Localisation(localisation));
    return entry;
}

inline so::SyncAction syncAction(so::SyncActionType type) {
    so::SyncAction action;
    action.set_action_type(type);
    return action;
}

inline so::FortuneJeckpotWinner winner(uint32_t timestamp, const std::string& name) {
    so::FortuneJeckpotWinner w;
    w.set_timestamp(timestamp);
    w.set_reward_value(100);
    w.set_name(name);
    w.set_id("id-" + name);
    return w;
}

inline so::SpecialOffer specialOffer(const std::string& name, so::Type type) {
    so::SpecialOffer offer;
    offer.set_name(name);
    offer.set_finish_timestamp(0);
    offer.set_player_see(false);
    offer.set_type(type);
    return offer;
}

// A constructor offer with every nested record.
inline so::SpecialOffer fullSpecialOffer() {
    so::SpecialOffer offer = specialOffer("summer", so::CONSTRUCTOR);
    *offer.add_localised_backgrounds() = background(1, resourceUrl("png", "hd.png", "sd.png"));
    *offer.add_localised_videos() = video(1, resourceUrl("zip", "hd.zip", "sd.zip"));
    *offer.mutable_hud_icon_url() = resourceUrl("webp", "icon_hd.webp", "icon.webp");
    *offer.mutable_shop_image_url() = resourceUrl("png", "shop_hd.png", "shop.png");
    return offer;
}

inline so::SpecialOfferDiscount discount(const std::string& name, so::Type type) {
    so::SpecialOfferDiscount offer;
    offer.set_type(type);
    offer.set_name(name);
    offer.set_finish_timestamp(0);
    offer.set_player_see(false);
    return offer;
}

inline so::PurchaseProductKeyToCrystals keyToCrystals(const std::string& key, uint32_t old,
                                                      uint32_t crystals) {
    so::PurchaseProductKeyToCrystals entry;
    entry.set_purchase_product_key(key);
    entry.set_old_crystals_count(old);
    entry.set_crystals_count(crystals);
    return entry;
}

inline so::SpecialOfferDiscount fullDiscount() {
    so::SpecialOfferDiscount offer = discount("crystals", so::CRYSTALS_DISCOUNT_V2);
    *offer.mutable_hud_icon_url() = resourceUrl("png", "a", "b");
    *offer.add_localised_backgrounds() = background(2, resourceUrl("png", "c", "d"));
    *offer.add_localised_videos() = video(2, resourceUrl("zip", "e", "f"));
    offer.add_purchase_product_keys("pack1");
    *offer.add_purchase_product_keys_to_crystals() = keyToCrystals("pack1", 100, 150);
    return offer;
}

inline so::SpecialOfferBuildings buildingsOffer(const std::string& name, uint32_t buildingUid) {
    so::SpecialOfferBuildings offer;
    offer.set_name(name);
    offer.set_finish_timestamp(0);
    offer.set_player_see(false);
    offer.set_type(so::BUILDINGS);
    offer.set_building_uid(buildingUid);
    return offer;
}

inline so::SpecialOfferMonetizer monetizer(const std::string& name) {
    so::SpecialOfferMonetizer offer;
    offer.set_type(so::MONETIZER);
    offer.set_name(name);
    offer.set_finish_timestamp(0);
    offer.set_player_see(false);
    return offer;
}

inline so::SpectiaOfferFortune fortune(const std::string& name) {
    so::SpectiaOfferFortune offer;
    offer.set_type(so::WHELL_OF_FORTUNE);
    offer.set_name(name);
    offer.set_finish_timestamp(0);
    offer.set_player_see(false);
    return offer;
}

// A wheel with a jackpot segment (one winner), a set-resources segment and the nested art.
inline so::SpectiaOfferFortune fullFortune() {
    so::SpectiaOfferFortune offer = fortune("wheel");
    *offer.mutable_hud_icon_url() = resourceUrl("png", "a", "b");
    *offer.add_localised_backgrounds() = background(1, resourceUrl("png", "c", "d"));
    *offer.add_localised_videos() = video(1, resourceUrl("zip", "e", "f"));
    auto* jackpot = offer.add_items()->mutable_sync_action();
    *jackpot = syncAction(so::CRYSTALS_JECKPOT_ADD);
    *jackpot->add_fortune_jeckpot_winners() = winner(5, "ann");
    auto* resources = offer.add_items()->mutable_sync_action();
    *resources = syncAction(so::SET_RESOURCES_COUNT);
    resources->mutable_resource()->set_type(gl::resources::ENERGY);
    *offer.add_items()->mutable_sync_action() = syncAction(so::BUILD_ADD);
    *offer.mutable_items(2)->mutable_sync_action()->mutable_build() =
        records::build(3, gl::builds::BUILD_TYPE_WALL);
    return offer;
}

inline gl::player_info::PlayerInfo playerInfo(const std::string& name) {
    gl::player_info::PlayerInfo info;
    info.set_name(name);
    info.set_exp(0);
    info.set_rank(1);
    info.set_trophies(0);
    info.set_in_tutorial(false);
    return info;
}

inline pd::StarBase starBase(uint32_t lastUid) {
    pd::StarBase base;
    base.set_last_uid(lastUid);
    return base;
}

// The smallest profile that parses.
inline pd::ProfileData profile(pd::ModeType mode) {
    pd::ProfileData p;
    p.set_player_id("player");
    *p.mutable_player_info() = playerInfo("owner");
    *p.mutable_star_base() = starBase(100);
    p.set_mode(mode);
    return p;
}

inline pd::CorporationInfo corporation(const std::string& id) {
    pd::CorporationInfo info;
    info.set_id(id);
    info.set_name("Corp");
    info.set_level(2);
    info.set_trophies(30);
    info.set_player_position("leader");
    return info;
}

inline pd::AttackModeData attackData() {
    pd::AttackModeData attack;
    *attack.mutable_player_info() = playerInfo("attacker");
    attack.set_attacker_hq_level(5);
    auto* port = attack.add_star_ports();
    port->set_star_port_uid(11);
    port->set_units_capacity(20);
    for (int i = 0; i < 10; ++i) { // a war attack has its ten enemy bases; the first is chosen
        auto* base = attack.add_war_star_bases();
        base->set_destroy_percent(0);
        base->set_selected(i == 0);
    }
    *attack.mutable_corporation_info() = corporation("enemy");
    *attack.mutable_premium_adviser() = records::premiumAdviser(false, 0, 1);
    *attack.add_mini_boosts() = records::miniBoost(gl::mini_boosts::GRAB_TITAN, 2);
    return attack;
}

// A profile with every record of the profile file and every nested record of the message files
// these builders and base_records_builders.h cover.
inline pd::ProfileData fullProfile() {
    pd::ProfileData p = profile(pd::MODE_REPLAY);
    auto* base = p.mutable_star_base();
    *base->add_builds() = records::build(4, gl::builds::BUILD_TYPE_STAR_PORT);
    *base->add_garbages() = records::garbage(6, gl::garbage::ASTEROID1);
    *base->add_decorations() = records::decoration(7, gl::decorations::FLAG_RUS);
    *base->add_phantom_objects() = records::phantom(8, gl::phantom_objects::PHANTOM_TITAN);
    *base->mutable_player_modules() = records::playerModules();
    *base->add_space_tiles() = spaceTile(9, 1, 2);
    *base->mutable_space_tiles(0)->mutable_build_process()->mutable_process_data() =
        records::processData(1, 60);
    *p.add_shields() = shield(gl::shield::ONE_DAY, true, 10, 20, 0);
    auto* config = p.add_configs();
    config->set_name("units");
    config->set_data("<plist/>");
    config->set_md5("");
    *p.mutable_guest_mode_data()->mutable_player_info() = playerInfo("guest");
    *p.mutable_attack_mode_data() = attackData();
    p.mutable_replay_mode_data()->set_replay("log");
    auto* mission = p.add_company_missions();
    mission->set_name("m1");
    mission->add_resources()->set_type(gl::resources::TITAN);
    mission->add_extra_resources()->set_type(gl::resources::ENERGY);
    *p.mutable_corporation_info() = corporation("mine");
    p.mutable_settings()->set_language(gl::settings::GERMAN);
    p.mutable_key_value_storage()->add_values()->set_key("profileServer");
    *p.mutable_special_offer() = fullSpecialOffer();
    *p.mutable_special_offer_discount() = fullDiscount();
    *p.mutable_special_offer_fortune() = fullFortune();
    *p.mutable_special_offer_monetizer() = monetizer("page");
    *p.mutable_special_offer_buildings() = buildingsOffer("finish", 4);
    *p.mutable_special_offer_discount_v2() = discount("second", so::CRYSTALS_DISCOUNT_V2);
    auto* preset = p.add_star_base_presets();
    *preset->add_builds() = records::buildPreset(4);
    *preset->add_decorations() = records::decoration(5, gl::decorations::FLAG_RUS);
    *p.add_player_rewards() = fullPlayerReward();
    *p.add_event_rewards() = eventReward(10, false);
    p.mutable_ar_game_state()->set_is_active(false);
    *p.add_mini_boosts() = records::miniBoost(gl::mini_boosts::PROD_TITAN, 1);
    *p.mutable_profile_advisers()->mutable_premium_adviser() = records::premiumAdviser(true, 100, 1);
    *p.mutable_space_star_base() = starBase(300);
    return p;
}

} // namespace profile_records
