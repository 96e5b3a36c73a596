// Fuzzes the decoders of the game server's answers. The first input byte picks the answer type,
// the rest is its body. A body that decodes must encode into bytes that decode and encode again
// to the same bytes; a star-base profile, a reward list or an offer that decodes is also read by
// the rules that consume it, as the game model would.
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/corporation_war.pb.h"
#include "proto/daily_rewards.pb.h"
#include "proto/missions.pb.h"
#include "proto/modules.pb.h"
#include "proto/news.pb.h"
#include "proto/profile_data.pb.h"
#include "proto/pvp_duel.pb.h"
#include "proto/pvp_duel_tournament.pb.h"
#include "proto/pvp_match.pb.h"
#include "proto/ratings.pb.h"
#include "proto/recruiting.pb.h"
#include "proto/rewards.pb.h"
#include "proto/special_offers.pb.h"
#include "proto/tournaments.pb.h"
#include "sources/gameapi/logic/missions/event_missions.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"
#include "sources/gameapi/logic/quests/quest.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/fortune_rules.h"
#include "sources/gameapi/protocol/rules/offer_resources_rules.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"
#include "sources/gameapi/protocol/rules/rewards_rules.h"
#include "sources/gameapi/protocol/rules/settings_rules.h"
#include "sources/gameapi/protocol/rules/shield_rules.h"
#include "sources/gameapi/protocol/rules/space_tile_rules.h"
#include "sources/gameapi/protocol/rules/special_offers_rules.h"
#include "sources/gameapi/protocol/rules/sync_actions_rules.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

namespace gl = game_logic;
namespace so = game_logic::special_offers;
namespace offers = gameAPI::special_offers;

// Aborting is what makes the fuzzer record the input as a failure; the message type is printed
// first because one target covers many types.
void fail(const char* what, const std::string& type) {
    fprintf(stderr, "%s: %s\n", type.c_str(), what);
    abort();
}

// Decodes without the required-field check (the checked parse only adds IsInitialized, and its
// failure log would flood the run), then checks that the encoding is stable.
template <class M> bool decode(const uint8_t* data, size_t size, M* message) {
    // On failure the message may still hold the fields read before the error, and some callers go
    // on to use them.
    if (!message->ParsePartialFromArray(data, int(size))) return false;
    // The first encoding, not the input, is the reference. Valid input may order its fields
    // differently or spell a number with more bytes than needed, as 0x81 0x00 for 1, and would
    // then differ from its encoding without any error.
    const std::string first = message->SerializePartialAsString();
    M again;
    if (!again.ParsePartialFromString(first))
        fail("its own encoding does not decode", message->GetTypeName());
    if (again.SerializePartialAsString() != first)
        fail("encodes differently after a round trip", message->GetTypeName());
    // A message that lacks a required field has passed the round trip but still returns false, so
    // readers guarded by this result see complete messages only.
    return message->IsInitialized();
}

// The results are dropped: the calls are made only so that an assertion or a sanitizer can stop on
// a bad record. The order is computed over the whole list, the texts and counts for each reward
// alone.
void readRewards(const google::protobuf::RepeatedPtrField<gl::rewards::PlayerReward>& rewards) {
    gameAPI::rewards::newRewardOrder(rewards);
    for (const gl::rewards::PlayerReward& reward : rewards) {
        for (const gl::rewards::RewardItem& item : reward.items())
            gameAPI::rewards::copyRewardItem(item);
        gameAPI::rewards::rewardTexts(reward);
        gameAPI::rewards::chipCounts(reward);
        gameAPI::rewards::moduleCounts(reward);
    }
}

// The reward, mission and quest models read the same records without a star base.
void loadModels(const gl::profile_data::ProfileData& profile) {
    for (const gl::rewards::PlayerReward& record : profile.player_rewards()) {
        gameAPI::PlayerReward reward;
        reward.load(record);
        // The copy is cleared while the original is alive, and both are destroyed at the end of
        // the pass, so storage wrongly shared between them would show up under the sanitizer.
        gameAPI::PlayerReward copy = reward;
        copy.clear();
    }
    for (const gl::rewards::EventReward& step : profile.event_rewards()) {
        gameAPI::PlayerRewardItem item;
        item.load(step.reward_item());
    }
    for (const gl::missions::MissionLevel& level : profile.mission_levels()) {
        gameAPI::Missions::Mission mission;
        mission.load(level, nullptr);
    }
    for (const gl::missions::EventMission& record : profile.event_missions()) {
        gameAPI::EventMissions::EventMission mission;
        mission.load(record, nullptr);
        // An empty progress list is the edge case here: the mission is updated with nothing to
        // match.
        mission.updateProgress({});
    }
    for (const gl::quests::Quest& quest : profile.quests())
        gameAPI::Quest::fitsName(quest.name().c_str());
}

// The same reply is merged twice, so the second call meets the entries the first one left and the
// handling of repeated rewards runs as well.
void mergeRewards(const gl::rewards::PlayerRewards& reply) {
    gameAPI::PlayerRewards rewards(nullptr);
    rewards.mergeEventsRewards(reply);
    rewards.mergeEventsRewards(reply);
    rewards.isPlayerSee();
}

// Tries each picture and video choice in both resolutions and for every language number from 0 to
// numLanguages - 1, whatever languages the record names.
void readArt(const so::ResourceUrl& icon,
             const google::protobuf::RepeatedPtrField<so::LocalisedBackground>& backgrounds,
             const google::protobuf::RepeatedPtrField<so::LocalisedVideo>& videos) {
    std::string url;
    for (bool hd : {false, true}) {
        // The url is joined only when a choice was made, since the string is reused and could hold
        // an earlier result. This base address has no closing slash and the one for backgrounds
        // has, so joining is tried both ways.
        if (offers::chooseImageUrl(icon, hd, &url)) offers::fullOfferUrl("https://game.test", url, nullptr);
        for (int32_t language = 0; language < gameAPI::settings::numLanguages; ++language) {
            if (offers::chooseBackgroundUrl(backgrounds, language, hd, &url))
                offers::fullOfferUrl("https://game.test/", url, nullptr);
            offers::chooseVideoUrl(videos, language, hd, nullptr);
        }
    }
}

// The result of checkOffer() is not used to stop: the readers below also run on an offer of
// another type or one the check refuses.
void readOffer(const so::SpecialOffer& offer) {
    offers::checkOffer(offer.IsInitialized(), offer.type(), offers::SOT_CONSTRUCTOR);
    offers::offerImageName(offers::OfferImage::background, offers::offerKey(offer.name()),
                           offers::SOT_CONSTRUCTOR, nullptr);
    // The time passed as now, 4000000000, fits an unsigned 32-bit number but lies above the signed
    // limit of 2147483647, so a signed step in the time arithmetic would show.
    offers::offerTimeLeft(
        offers::offerTimerAtSetup(offer.player_see(), offer.finish_timestamp(), offer.duration(), 7),
        4000000000u);
    offers::crystalsCountForBuy(offer);
    offers::inAppProductName(offer);
    readArt(offer.hud_icon_url(), offer.localised_backgrounds(), offer.localised_videos());
    // Here the output pointer is null, unlike in readArt(), so the choice must also work for a
    // caller who wants only the yes or no.
    offers::chooseImageUrl(offer.shop_image_url(), true, nullptr);
}

// One record is read as both discount types, whichever it was sent as. The keys looked up come
// from the record itself, so a duplicate key is simply looked up again.
void readDiscount(const so::SpecialOfferDiscount& offer) {
    for (int32_t type : {offers::SOT_CRYSTALS_DISCOUNT, offers::SOT_CRYSTALS_DISCOUNT_V2}) {
        const auto purchases = offers::discountPurchases(offer, type);
        for (const std::string& key : offer.purchase_product_keys())
            offers::findDiscountPurchase(purchases, key);
    }
    offers::discountBackgroundFromWire(offer.background_type());
    readArt(offer.hud_icon_url(), offer.localised_backgrounds(), offer.localised_videos());
}

// Each action goes to every reader whatever its kind, so a reader also meets actions that were not
// meant for it and lack the fields it looks for.
void readSyncActions(const google::protobuf::RepeatedPtrField<so::SyncAction>& actions) {
    for (const so::SyncAction& action : actions) {
        offers::fortuneSegment(action);
        offers::settableResource(action, nullptr);
        offers::surfaceOfAction(action, nullptr);
        offers::starShipPlace(action, 4, nullptr);
        offers::extendedAdvisorTime(0, action.finish_timestamp(), 1000, nullptr);
    }
}

// Reads a complete profile, and changes it: the builds are sorted in place and absent bases are
// created. That is harmless to the round-trip check, which decode() has finished by then, but
// loadModels() later sees the changed record.
void readProfile(gl::profile_data::ProfileData& profile) {
    namespace profile_rules = gameAPI::profile;
    profile_rules::ProfileMode mode;
    // This comes first because the mode it fills in is used by the calls for mode records, garbage
    // and space tiles below.
    profile_rules::modeFromWire(profile.mode(), &mode);
    profile_rules::modeRecordPresent(profile, mode.mode, nullptr);
    profile_rules::developerRights(profile);
    profile_rules::isEpicBase(profile.player_id());
    profile_rules::ignoredChatPlayers(profile);
    profile_rules::dailyRewardToday(profile, nullptr);
    gameAPI::shield::shieldStateFromRecords(profile.shields());
    // Absent settings are passed as null, not as the default record that settings() would return,
    // so the two cases stay distinct.
    gameAPI::settings::languageToApply(profile.has_settings() ? &profile.settings() : nullptr, 0, nullptr);
    gameAPI::rewards::rewardKindsHidePlayerSee(profile.reward_event_types());
    readRewards(profile.player_rewards());
    // The steps are kept in a named vector because collecting works on that list, together with
    // the points passed by address.
    std::vector<gameAPI::rewards::EventRewardStep> steps =
        gameAPI::rewards::eventRewardSteps(profile.event_rewards());
    uint32_t points = 1000;
    gameAPI::rewards::collectEventRewardSteps(steps, &points);

    // The mutable accessors create a base that the profile does not carry, so both passes always
    // run, and an empty base is among the cases covered.
    for (gl::profile_data::StarBase* base :
         {profile.mutable_star_base(), profile.mutable_space_star_base()}) {
        gameAPI::builds::sortBuilds(base->mutable_builds());
        profile_rules::garbageIntake(*base, mode.mode);
        profile_rules::selectedSurface(*base, nullptr);
        profile_rules::purchasedSurfaces(*base);
        for (const gl::space_tile::SpaceTile& tile : base->space_tiles())
            gameAPI::space_tile::spacePlatformFromTile(tile, nullptr);
    }
    profile_rules::spaceTileSource(profile, mode.mode);

    // When the profile has no attack data this is protobuf's default record, so the reads below
    // need no presence check and then see empty lists and default values.
    const gl::profile_data::AttackModeData& attack = profile.attack_mode_data();
    profile_rules::battleTimeLimit(attack, 180);
    for (const auto& port : attack.star_ports())
        profile_rules::mercenariesCooldownLeft(port, 1000, 600);
    profile_rules::lootPercent(attack.grab_resource_percent().storages_percent(), 20);
    profile_rules::lootPercent(attack.grab_resource_percent().mines_percent(), 20);
    // The star count starts below zero and runs to 4, while the lists come from the input and may
    // be empty or shorter, so the lookup meets indexes on both sides of the valid range. With a
    // list of two values, -1, 2, 3 and 4 all lie outside it.
    for (int32_t stars = -1; stars <= 4; ++stars) {
        profile_rules::valueForStars(attack.trophies_by_stars(), stars);
        profile_rules::valueForStars(attack.war_points_by_stars(), stars);
    }
    profile_rules::selectedWarBase(attack);
    profile_rules::allowEmptyStarPorts(attack, false);
    profile_rules::replayType(profile.replay_mode_data());
    for (uint32_t result = 0; result <= 4; ++result)
        profile_rules::revengeTrophies(profile.revenge(), result);
    profile_rules::revengeNewLogs(profile.revenge());
    for (const auto& drone : profile.drones())
        profile_rules::droneEndTime(drone);
    profile_rules::copyCorporation(profile.corporation_info());
    profile_rules::copyCorporation(attack.corporation_info());
    for (const auto& mission : profile.company_missions())
        profile_rules::missionAchievedAmount(mission);
    profile_rules::authorizationRemainTime(profile.authorization_special_offer(), 1000);
    // The lookup gives null when the key is absent, so the digest is turned into text only if the
    // profile carries one. Its length is whatever the input says.
    if (const std::string* digest = profile_rules::keyValue(profile.key_value_storage(), "profileServerMD5"))
        profile_rules::digestText(*digest);
    for (const auto& config : profile.configs())
        profile_rules::configReplaceable(config.name());

    // An offer the profile does not carry is read as its default record, so these readers also run
    // on empty offers, which the separate offer cases reach only with an empty body.
    readOffer(profile.special_offer());
    readDiscount(profile.special_offer_discount());
    readDiscount(profile.special_offer_discount_v2());
    offers::fortuneWheel(profile.special_offer_fortune());
    offers::monetizerCrystalsReward(profile.special_offer_monetizer());
    offers::monetizerUrl(profile.special_offer_monetizer(), nullptr);
    offers::monetizerName(profile.special_offer_monetizer());
    offers::buildingsOfferPrice(int32_t(profile.special_offer_buildings().building_level()),
                                profile.special_offer_buildings().discount_percent());
}

// For answers that no rule here consumes. The result can be ignored because decode() itself aborts
// on an unstable encoding, and a body that does not parse is no failure.
template <class M> void decodeOnly(const uint8_t* data, size_t size) {
    M message;
    decode(data, size, &message);
}

} // namespace

// Runs once per process before the first input, so the server time set up here is shared by all
// inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    prerequisites::init();
    GSProtocol::initServerTime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // At least one byte is needed for the type, and the upper limit of 16 MiB keeps the body size
    // within the int that the protobuf parser takes.
    if (size == 0 || size > (1u << 24)) return 0;
    const uint8_t kind = data[0];
    const uint8_t* body = data + 1;
    const size_t bodySize = size - 1;
    // The remainder maps every byte to a case: 25 picks case 1, and 240 to 255 fall on 0 to 15,
    // which makes those slightly more frequent. A new answer type needs both a case and a larger
    // divisor, or it is never reached.
    switch (kind % 24) {
    case 0: {
        gl::profile_data::ProfileData profile;
        if (decode(body, bodySize, &profile)) readProfile(profile);
        // The models load the record even when decode() returned false, so they meet profiles cut
        // off by an error or lacking required fields; the rules above see complete ones only.
        loadModels(profile);
        break;
    }
    case 1: {
        gl::rewards::PlayerRewards rewards;
        if (decode(body, bodySize, &rewards)) readRewards(rewards.rewards());
        // As with the profile, merging also runs on a partly decoded reply, while readRewards()
        // needs a complete one.
        mergeRewards(rewards);
        break;
    }
    case 2: {
        so::SpecialOffer offer;
        if (decode(body, bodySize, &offer)) readOffer(offer);
        break;
    }
    case 3: {
        so::SpecialOfferDiscount offer;
        if (decode(body, bodySize, &offer)) readDiscount(offer);
        break;
    }
    case 4: {
        so::SpectiaOfferFortune offer;
        if (decode(body, bodySize, &offer)) offers::fortuneWheel(offer);
        break;
    }
    case 5: {
        so::SpecialOfferMonetizer offer;
        if (decode(body, bodySize, &offer)) offers::monetizerUrl(offer, nullptr);
        break;
    }
    case 6: {
        so::SpecialOfferBuildings offer;
        // The numbers come straight from the input, so the price is computed for values that match
        // no real building or discount.
        if (decode(body, bodySize, &offer))
            offers::buildingsOfferPrice(int32_t(offer.building_uid()), offer.discount_percent());
        break;
    }
    case 7: {
        so::SyncActions actions;
        if (decode(body, bodySize, &actions)) readSyncActions(actions.actions());
        break;
    }
    case 8:
        decodeOnly<gl::modules::BuySupplyPackResponse>(body, bodySize);
        break;
    case 9:
        decodeOnly<gl::modules::PlayerModules>(body, bodySize);
        break;
    case 10:
        decodeOnly<gl::daily_rewards::DailyRewards>(body, bodySize);
        break;
    case 11: {
        gl::missions::Missions missions;
        // The result is ignored on purpose: levels read before an error are still loaded, each
        // into a fresh mission.
        decode(body, bodySize, &missions);
        for (const gl::missions::MissionLevel& level : missions.levels()) {
            gameAPI::Missions::Mission mission;
            mission.load(level, nullptr);
        }
        break;
    }
    case 12:
        decodeOnly<gl::missions::EventMissions>(body, bodySize);
        break;
    case 13:
        decodeOnly<gl::news::NewsServiceResponse>(body, bodySize);
        break;
    case 14:
        decodeOnly<gl::news::GdprList>(body, bodySize);
        break;
    case 15:
        decodeOnly<gl::corporation_war::CorporationWarState>(body, bodySize);
        break;
    case 16:
        decodeOnly<gl::ratings::PlayerProfileResponse>(body, bodySize);
        break;
    case 17:
        decodeOnly<gl::ratings::PlayersRatingsResponse>(body, bodySize);
        break;
    case 18:
        decodeOnly<gl::ratings::CorporationRatingResponse>(body, bodySize);
        break;
    case 19:
        decodeOnly<gl::pvp_duel::DuelStateInfo>(body, bodySize);
        break;
    case 20:
        decodeOnly<gl::pvp_duel::DuelHistory>(body, bodySize);
        break;
    case 21:
        decodeOnly<gl::pvp_duel_tournament::TournamentPlayerStateInfo>(body, bodySize);
        break;
    case 22:
        decodeOnly<gl::recruiting::RecruitingBoard>(body, bodySize);
        break;
    // The last case is one less than the divisor in the switch, so no remainder is left without a
    // type.
    case 23:
        decodeOnly<gl::tournaments::TournamentState>(body, bodySize);
        break;
    }
    return 0;
}
