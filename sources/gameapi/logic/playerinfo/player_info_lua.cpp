/*
 * Makes four native classes available to Lua, so that scripts can read a player's description and
 * start the actions offered here. A PlayerInfo hands out its league and duel counters as pointers
 * to its own members, so those objects end with it. PlayerRank keeps its values in a nested
 * PlayerRating, and free functions that take the rank reach through to it. Calls such as
 * setPlayerName and selectCountry run the C++ methods themselves, while the rank and rating
 * setters change just the local record.
 */
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"

#include "sources/gameapi/logic/duel/duel_lua.h"

namespace {

using gameAPI::PlayerInfo;
using gameAPI::PlayerLeague;
using gameAPI::PlayerRank;
using gameAPI::PlayerRating;

// The adapters down to rankSetGold take the rank as their first argument, which is the script's
// own object. Getters go through the const rating() and setters through getRating(), because the
// rating is a private member.
int rankCurrent(PlayerRank& rank) {
    return rank.rating().getRank();
}
int rankMedals(PlayerRank& rank) {
    return rank.rating().getMedals();
}
bool rankGold(PlayerRank& rank) {
    return rank.rating().isNickGold();
}
// Takes a rank index, the same 0 to 19 as the PlayerRank constants below, not a protocol grade:
// the major is 11, while the grade is 120.
void rankSetRank(PlayerRank& rank, int value) {
    rank.getRating()->setRank(value);
}
void rankSetMedals(PlayerRank& rank, luaKiv::Unsigned value) {
    rank.getRating()->setMedals(int(value));
}
void rankSetGold(PlayerRank& rank, bool value) {
    rank.getRating()->setGoldNick(value);
}
const char* rankName(int rank) {
    return gameAPI::ratings::getRankName(rank);
}

} // namespace

// The list leaves out load and local setters such as setCrystals and setExp.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(PlayerInfo, memberOwned);
KIV_LUA_METHOD(PlayerInfo, getName, &PlayerInfo::getName);
KIV_LUA_METHOD(PlayerInfo, getExp, &PlayerInfo::getExp);
KIV_LUA_METHOD(PlayerInfo, getRank, &PlayerInfo::getRank);
KIV_LUA_METHOD(PlayerInfo, getTrophies, &PlayerInfo::getTrophies);
KIV_LUA_METHOD(PlayerInfo, getCrystals, &PlayerInfo::getCrystals);
KIV_LUA_METHOD(PlayerInfo, isTutorial, &PlayerInfo::isTutorial);
KIV_LUA_METHOD(PlayerInfo, isValid, &PlayerInfo::isValid);
KIV_LUA_METHOD(PlayerInfo, countNameSelected, &PlayerInfo::countNameSelected);
KIV_LUA_METHOD(PlayerInfo, getForceUnitCounter, &PlayerInfo::getForceUnitCounter);
KIV_LUA_METHOD(PlayerInfo, getEventPoints, &PlayerInfo::getEventPoints);
KIV_LUA_METHOD(PlayerInfo, getRemainingEventPoints, &PlayerInfo::getRemainingEventPoints);
KIV_LUA_METHOD(PlayerInfo, getDetectedCountryCode, &PlayerInfo::getDetectedCountryCode);
KIV_LUA_METHOD(PlayerInfo, getSelectedCountryCode, &PlayerInfo::getSelectedCountryCode);
KIV_LUA_METHOD(PlayerInfo, hasReceivedCrystalsForCorporationJoin,
               &PlayerInfo::hasReceivedCrystalsForCorporationJoin);
KIV_LUA_METHOD(PlayerInfo, getAmountCrystalsForCorporationJoin,
               &PlayerInfo::getAmountCrystalsForCorporationJoin);
KIV_LUA_METHOD(PlayerInfo, getLeague, &PlayerInfo::getLeague);
KIV_LUA_METHOD(PlayerInfo, getDuelInfo, &PlayerInfo::getDuelInfo);
// True tells the script that the request was sent, not that the name was accepted: the result
// arrives later in PlayerInfo::onEvent.
KIV_LUA_METHOD(PlayerInfo, setPlayerName, &PlayerInfo::setPlayerName);
KIV_LUA_METHOD(PlayerInfo, selectCountry, &PlayerInfo::selectCountry);
KIV_LUA_METHOD(PlayerInfo, receiveCrystalsForCorporationJoin, &PlayerInfo::receiveCrystalsForCorporationJoin);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(PlayerLeague, memberOwned);
KIV_LUA_METHOD(PlayerLeague, getLeagueId, &PlayerLeague::getLeagueId);
KIV_LUA_METHOD(PlayerLeague, getLastLeagueId, &PlayerLeague::getLastLeagueId);
KIV_LUA_METHOD(PlayerLeague, isPlayerSee, &PlayerLeague::isPlayerSee);
KIV_LUA_METHOD(PlayerLeague, setPlayerSee, &PlayerLeague::setPlayerSee);
// Changes the league locally, whereas setPlayerSee above also queues an action.
KIV_LUA_METHOD(PlayerLeague, update, &PlayerLeague::update);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(PlayerRank, memberOwned);
KIV_LUA_METHOD(PlayerRank, currentRank, &rankCurrent);
KIV_LUA_METHOD(PlayerRank, currentMedals, &rankMedals);
KIV_LUA_METHOD(PlayerRank, nextMedals, &rankMedals);
KIV_LUA_METHOD(PlayerRank, isCurrentRankGold, &rankGold);
KIV_LUA_METHOD(PlayerRank, isTutor, &PlayerRank::isTutor);
KIV_LUA_METHOD(PlayerRank, isTutorComplete, &PlayerRank::isTutorComplete);
KIV_LUA_METHOD(PlayerRank, setRank, &rankSetRank);
KIV_LUA_METHOD(PlayerRank, setMedals, &rankSetMedals);
KIV_LUA_METHOD(PlayerRank, setGoldNick, &rankSetGold);

// A rating has the same address as the rank that holds it, so a write through either class shows
// in the other.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(PlayerRating, memberOwned);
KIV_LUA_METHOD(PlayerRating, getRank, &PlayerRating::getRank);
// The medals are an int in C++. Naming the signature gives scripts the same unsigned type here, in
// setMedals and in rankSetMedals.
KIV_LUA_METHOD_AS(PlayerRating, getMedals, &PlayerRating::getMedals, luaKiv::Unsigned());
KIV_LUA_METHOD(PlayerRating, isNickGold, &PlayerRating::isNickGold);
KIV_LUA_METHOD(PlayerRating, setRank, &PlayerRating::setRank);
KIV_LUA_METHOD_AS(PlayerRating, setMedals, &PlayerRating::setMedals, void(luaKiv::Unsigned));
KIV_LUA_METHOD(PlayerRating, setGoldNick, &PlayerRating::setGoldNick);

// The two functions are inverse for valid ranks: "sergeant" gives 3 and 3 gives "sergeant".
KIV_LUA_FUNCTION(ratings_getRankByName, &gameAPI::ratings::getRankByName);
KIV_LUA_FUNCTION(ratings_getRankName, &rankName);

// The values scripts name as fields of PlayerRank.
namespace {
// Each value is an index into kRankNames of player_league.cpp, so both tables must keep one order:
// Captain is 10, as is "captain" there and as rankFromGrade(110) returns. ratings_getRankByName
// knows the spellings of that table, not these.
constexpr luaKiv::EnumEntry kPlayerRankScriptConstants[] = {
    {"PlayerRank", "PrivateSoldier", 0},     {"PlayerRank", "Private1stClass", 1},
    {"PlayerRank", "Corporal", 2},           {"PlayerRank", "Sergeant", 3},
    {"PlayerRank", "MasterSergeant", 4},     {"PlayerRank", "FirstSergeant", 5},
    {"PlayerRank", "SergeantMajor", 6},      {"PlayerRank", "WarrantOfficer", 7},
    {"PlayerRank", "SecondLieutenant", 8},   {"PlayerRank", "FirstLieutenant", 9},
    {"PlayerRank", "Captain", 10},           {"PlayerRank", "Major", 11},
    {"PlayerRank", "LtColonel", 12},         {"PlayerRank", "Colonel", 13},
    {"PlayerRank", "BrigadierGeneral", 14},  {"PlayerRank", "MajorGeneral", 15},
    {"PlayerRank", "LieutenantGeneral", 16}, {"PlayerRank", "General", 17},
    {"PlayerRank", "GeneralOfArmy", 18},     {"PlayerRank", "GeneralOfGalaxy", 19},
};
} // namespace
KIV_LUA_ENUMS(kPlayerRankScriptConstants);
