// Fuzzes the player records and the ranking modules of a base: a server profile (own or attack
// mode), a player-info record loaded into a detached player, and the answers of the corporation
// war, war games, ratings and recruiting requests handed over as the game server's answers, with
// the plist forms built after each. No assertion may stop the run and no sanitizer may report.
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/player_info.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/ratings/ratings.h"
#include "sources/gameapi/logic/recruiting/recruiting.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "fuzz/star_base_fuzz.h"
#include "tests/support/star_base_engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>

namespace {

namespace pd = game_logic::profile_data;
using gameAPI::StarBase;

// Every request path gets a handle of its own; answers go to the handle of the path asked for.
const char* const kPaths[] = {
    "war_state",      "war_rating",     "start_war",       "pvp_duel_tournament/state",
    "skip_countdown", "global_ratings", "country_ratings", "corporations_ratings",
    "player_profile", "request/state",  "request/accept",  "board/state",
    "board/purchase"};
// The position of a name in kPaths is its request's number: operate() passes these numbers to
// answer(), 0 for "war_state", 3 for "pvp_duel_tournament/state", 12 for "board/purchase". A name
// added in the middle shifts the later ones, and the numbers in operate() must move with it.
constexpr int kNumPaths = int(sizeof(kPaths) / sizeof(kPaths[0]));
GSProtocol::Request gHandles[kNumPaths];

// The first name found anywhere in the url wins, so order matters if one name ever contains
// another. A null url counts as empty and matches nothing. Unmatched requests share one static
// handle, which answer() never uses.
GSProtocol::Request* answerAll(const char* url, GSProtocol::Queue*) {
    const std::string path = url ? url : "";
    for (int i = 0; i < kNumPaths; ++i)
        if (path.find(kPaths[i]) != std::string::npos) return &gHandles[i];
    static GSProtocol::Request actions;
    return &actions;
}

void answer(int which, FuzzedDataProvider& in) {
    fuzz::sendAnswer(&gHandles[which], in);
}

// Runs one step chosen by the input. The argument a lies between -128 and 127 and serves as index,
// resource or chest number alike, so the getters meet negative and too large values as well as
// valid ones.
void operate(StarBase* base, FuzzedDataProvider& in) {
    const int a = in.ConsumeIntegral<int8_t>();
    gameAPI::CorporateWars* wars = base->getCorporateWars();
    gameAPI::WarGames* games = base->getWarGames();
    namespace ratings = gameAPI::ratings;
    namespace recruiting = gameAPI::recruiting;
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 0: {
        const std::string bytes = in.ConsumeRandomLengthString(2048);
        game_logic::player_info::PlayerInfo record;
        // The partial parse accepts a record that lacks required fields, so load() has to cope
        // with those too; only malformed bytes skip the player.
        if (record.ParsePartialFromString(bytes)) {
            gameAPI::PlayerInfo player;
            player.load(record);
            player.getResource(a);
            player.getResourceCapacity(a);
        }
        break;
    }
    case 1:
        wars->setPlayerCorporationId("corp");
        // The request is made before its answer is sent, and the getters run last so that they
        // read whatever state the answer left.
        wars->requestWarStatus();
        answer(0, in);
        wars->getCorporationName(a);
        wars->getLogo(a);
        wars->totalDamage(a);
        wars->getLastWarResult(a);
        wars->getDestroyPercent(a);
        wars->chestType(a);
        break;
    case 2:
        games->requestCurrentState();
        answer(3, in);
        games->getPlayer(a);
        games->getReward(a);
        games->getCrystalsNumForFinishCountdown();
        break;
    case 3:
        games->requestSkipCountdown();
        answer(4, in);
        break;
    case 4:
        ratings::getGlobalRating();
        answer(5, in);
        ratings::globalRatingData();
        break;
    case 5:
        in.ConsumeBool() ? ratings::getCorporationsRating() : ratings::getCountryRating("p");
        // The answered path is drawn apart from the requested one, so an answer may arrive for a
        // list nobody asked for: true then false requests the corporations rating and answers 6,
        // "country_ratings".
        answer(in.ConsumeBool() ? 7 : 6, in);
        ratings::corporationRatingData();
        ratings::countryRatingData();
        break;
    case 6:
        ratings::getPlayerProfile(in.ConsumeBool() ? "" : "p");
        answer(8, in);
        ratings::playerProfileData();
        break;
    case 7:
        recruiting::getRecruitingBoardState("", 0, a, a, "", 0);
        answer(11, in);
        recruiting::getReqruitingBoardState();
        break;
    case 8:
        in.ConsumeBool() ? recruiting::getPlayerRecruitingRequest() : recruiting::buyRequest("p");
        // Again drawn apart from the request: 9 is "request/state" and 12 is "board/purchase",
        // whichever of the two calls was made.
        answer(in.ConsumeBool() ? 9 : 12, in);
        recruiting::playerRecruitingRequest();
        break;
    default:
        ratings::clear();
        base->getPlayerInfo()->getLeague()->update(a, in.ConsumeIntegral<int8_t>());
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    test::startStarBaseEngine("/tmp/kiv-player-info-fuzz-XXXXXX");
    // The proxy is set before any module starts, so no request can be made without it.
    gameAPI::protocol::setRequestProxy(&answerAll);
    gameAPI::ratings::init();
    gameAPI::recruiting::init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Three header bytes come first: two for the length of the profile and one whose lowest bit
    // picks attack mode.
    if (size < 3 || size > (1u << 20)) return 0;
    const bool attack = data[2] & 1;
    // The length is little-endian and capped at what follows the header, which keeps the
    // subtraction for the provider below from wrapping. Bytes 0x10 0x01 ask for 272; in an input
    // of 100 bytes they give 97, and no bytes remain for operations.
    const size_t profileSize = std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, size - 3);
    pd::ProfileData profile;
    if (!profile.ParsePartialFromArray(data + 3, int(profileSize))) return 0;
    // The mode in the record is overwritten so that it agrees with the one handed to
    // protocol::init() below.
    profile.set_mode(attack ? pd::MODE_ATTACK : pd::MODE_OWN);
    FuzzedDataProvider in(data + 3 + profileSize, size - 3 - profileSize);
    gameAPI::protocol::init(attack ? gameAPI::profile::modeAttack : gameAPI::profile::modeOwn, false,
                            "apply_actions", 1000, 1);
    // The base receives a pointer to the local profile, so it must be destroyed before this
    // function returns.
    StarBase* base = new StarBase(&profile);
    gameAPI::profile::setStarBase(base);
    // The check for remaining bytes matters because an exhausted provider keeps returning the
    // lowest value, which would repeat case 0 with an empty record.
    for (int i = 0; i < 64 && in.remaining_bytes() > 0; ++i)
        operate(base, in);
    // The global pointer is reset first, so that it never refers to a destroyed base.
    gameAPI::profile::setStarBase(nullptr);
    base->destroy();
    // Ratings and protocol state live outside the base and would otherwise carry over into the
    // next input.
    gameAPI::ratings::clear();
    gameAPI::protocol::reset();
    return 0;
}
