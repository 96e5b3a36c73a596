// The recruiting_* script functions and the tables RecruitingStatus and RecruitinigFilter.
#include "native/lua/binding.h"
#include "native/lua/script_elem.h"
#include "sources/gameapi/logic/recruiting/recruiting.h"

namespace {

namespace rc = gameAPI::recruiting;
using luaKiv::EnumEntry;

// The values come from the C++ enums, so scripts follow a renumbering there. FiltersCount (3) and
// None (4) lie outside the named sort options: passed as sort to
// recruiting_getRecruitingBoardState, either sends no sort at all.
constexpr EnumEntry kRecruitingTables[] = {
    {"RecruitingStatus", "New", rc::New},
    {"RecruitingStatus", "Active", rc::Active},
    {"RecruitingStatus", "Reserved", rc::Reserved},
    {"RecruitingStatus", "Purchased", rc::Purchased},
    {"RecruitinigFilter", "AverageDamage", rc::AverageDamage},
    {"RecruitinigFilter", "PlayerRank", rc::PlayerRank},
    {"RecruitinigFilter", "CrystalsPrice", rc::CrystalsPrice},
    {"RecruitinigFilter", "FiltersCount", rc::FiltersCount},
    {"RecruitinigFilter", "None", rc::None},
};

} // namespace

KIV_LUA_ENUMS(kRecruitingTables);
// True only says that the request was started. The script reads the result later, through the data
// functions below, once the answer has come in.
KIV_LUA_FUNCTION(recruiting_getPlayerRecruitingRequest, &rc::getPlayerRecruitingRequest);
KIV_LUA_FUNCTION(recruiting_addRequestToBoard, &rc::addRequestToBoard);
KIV_LUA_FUNCTION(recruiting_getRecruitingBoardState, &rc::getRecruitingBoardState);
KIV_LUA_FUNCTION(recruiting_buyRequest, &rc::buyRequest);
// Each call destroys the form handed out before, so a script should fetch it anew rather than keep
// an old one.
KIV_LUA_FUNCTION(recruiting_playerRecruitingRequest, &rc::playerRecruitingRequest);
KIV_LUA_FUNCTION(recruiting_getReqruitingBoardState, &rc::getReqruitingBoardState);
KIV_LUA_FUNCTION(recruiting_isPlayerRequestExpired, &rc::isPlayerRequestExpired);
KIV_LUA_FUNCTION(recruiting_setPlayerRequestExpiredSee, &rc::setPlayerRequestExpiredSee);
KIV_LUA_FUNCTION(recruiting_isShowCorporateUI, &rc::isShowCorporateUI);
KIV_LUA_FUNCTION(recruiting_tutorial1stComplete, &rc::tutorial1stComplete);
KIV_LUA_FUNCTION(recruiting_tutorial2ndComplete, &rc::tutorial2ndComplete);

// The values scripts name as fields of SeasonState.
namespace {
// Plain numbers, tied to no enum here, so a change of the season states must be repeated by hand.
constexpr luaKiv::EnumEntry kSeasonScriptConstants[] = {
    {"SeasonState", "OutOfSeason", 1},
    {"SeasonState", "InProgress", 2},
    {"SeasonState", "Finish", 3},
};
} // namespace
KIV_LUA_ENUMS(kSeasonScriptConstants);
