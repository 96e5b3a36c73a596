// The script classes CorporateWars (with the war status values on its table) and
// CorporateWars_LogoInfo. The star base owns the war module; logos live as long as it.
#include "sources/gameapi/logic/corporatewars/corporate_wars_lua.h"

#include "native/lua/script_elem.h"

namespace {

using CorporateWars = gameAPI::CorporateWars;
using CorporateWars_LogoInfo = gameAPI::CorporateWars::LogoInfo;
using luaKiv::EnumEntry;

// The logo's parts are plain data fields, so each gets a small accessor taking the logo by
// reference, which lets the registration at the end bind them like methods. Scripts can read a
// logo this way but get no function to change it.
int logoBg(CorporateWars_LogoInfo& logo) {
    return logo.bg;
}
int logoFg(CorporateWars_LogoInfo& logo) {
    return logo.fg;
}
int logoShape(CorporateWars_LogoInfo& logo) {
    return logo.shape;
}
// The three colour readers return a pointer into the logo's own string, without a copy. It holds
// only as long as the logo lives and that field is unchanged.
const char* logoBgColor(CorporateWars_LogoInfo& logo) {
    return logo.bgColor.c_str();
}
const char* logoFgColor(CorporateWars_LogoInfo& logo) {
    return logo.fgColor.c_str();
}
const char* logoShapeColor(CorporateWars_LogoInfo& logo) {
    return logo.shapeColor.c_str();
}
// These flags belong to the class, not to an object. The wrapper takes a war object only so that
// scripts can call it like the other methods; the argument is ignored, and each CorporateWars
// object gives the same answer.
bool needTutorial(CorporateWars&) {
    return CorporateWars::needTutorial();
}
bool isQualificationFail(CorporateWars&) {
    return CorporateWars::isQualificationFail();
}
// Works on the class-wide record, so a failure noted through one war object is seen through any
// other until resetQualificationFail clears the flag.
void qualificationFail(CorporateWars&, plist::Elem info) {
    CorporateWars::qualificationFail(info);
}
void resetQualificationFail(CorporateWars&) {
    CorporateWars::resetQualificationFail();
}
void showInHUD(CorporateWars&) {
    CorporateWars::showInHUD();
}
// The class describes this as true once after showInHUD, so asking uses up the answer: a script
// that needs it twice has to keep the first result.
bool needShowInHUD(CorporateWars&) {
    return CorporateWars::needShowInHUD();
}
void warFinish(CorporateWars&) {}

// The first column names the script table that receives the value. The numbers run from -1 for
// FAIL_RESULTS through 0 for NO_ACTIVE to 5 for STATUS_NUM. STATUS_NUM is exported too because a
// new CorporateWars starts with it, so getStatus can return it. A status added to the enum needs
// an entry here before scripts can name it.
constexpr EnumEntry kWarStatus[] = {
    {"CorporateWars", "FAIL_RESULTS", CorporateWars::FAIL_RESULTS},
    {"CorporateWars", "NO_ACTIVE", CorporateWars::NO_ACTIVE},
    {"CorporateWars", "QUALIFICATION", CorporateWars::QUALIFICATION},
    {"CorporateWars", "WAITING", CorporateWars::WAITING},
    {"CorporateWars", "WAR", CorporateWars::WAR},
    {"CorporateWars", "WAITING_RESULTS", CorporateWars::WAITING_RESULTS},
    {"CorporateWars", "STATUS_NUM", CorporateWars::STATUS_NUM},
};

} // namespace

// From here on the second argument is the name scripts use and the third the function behind it.
// Renaming a C++ method leaves scripts working as long as the second argument stays.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(CorporateWars, memberOwned);
KIV_LUA_METHOD(CorporateWars, requestStartWar, &CorporateWars::requestStartWar);
KIV_LUA_METHOD(CorporateWars, requestWarRating, &CorporateWars::requestWarRating);
KIV_LUA_METHOD(CorporateWars, requestWarStatus, &CorporateWars::requestWarStatus);
KIV_LUA_METHOD(CorporateWars, getStatus, &CorporateWars::getStatus);
KIV_LUA_METHOD(CorporateWars, canJoinWar, &CorporateWars::canJoinWar);
KIV_LUA_METHOD(CorporateWars, getCantJoinTimer, &CorporateWars::getCantJoinTimer);
KIV_LUA_METHOD(CorporateWars, getFinishTime, &CorporateWars::getFinishTime);
KIV_LUA_METHOD(CorporateWars, getWaitingTime, &CorporateWars::getWaitingTime);
KIV_LUA_METHOD(CorporateWars, corporationsCount, &CorporateWars::corporationsCount);
KIV_LUA_METHOD(CorporateWars, getCorporationId, &CorporateWars::getCorporationId);
KIV_LUA_METHOD(CorporateWars, getCorporationName, &CorporateWars::getCorporationName);
// Hands out a pointer to a LogoInfo inside the war module, not a copy; its class is registered
// below, under its own script name.
KIV_LUA_METHOD(CorporateWars, getLogo, &CorporateWars::getLogo);
KIV_LUA_METHOD(CorporateWars, totalDamage, &CorporateWars::totalDamage);
KIV_LUA_METHOD(CorporateWars, getMembersCount, &CorporateWars::getMembersCount);
KIV_LUA_METHOD(CorporateWars, playerCorporationId, &CorporateWars::playerCorporationId);
KIV_LUA_METHOD(CorporateWars, getPlayerRole, &CorporateWars::getPlayerRole);
KIV_LUA_METHOD(CorporateWars, getLastWarResultsCount, &CorporateWars::getLastWarResultsCount);
KIV_LUA_METHOD(CorporateWars, getLastWarResult, &CorporateWars::getLastWarResult);
KIV_LUA_METHOD(CorporateWars, rewardsCount, &CorporateWars::rewardsCount);
KIV_LUA_METHOD(CorporateWars, chestType, &CorporateWars::chestType);
KIV_LUA_METHOD(CorporateWars, chestCount, &CorporateWars::chestCount);
KIV_LUA_METHOD(CorporateWars, getDestroyPercent, &CorporateWars::getDestroyPercent);
KIV_LUA_METHOD(CorporateWars, selectBaseForAttack, &CorporateWars::selectBaseForAttack);
KIV_LUA_METHOD(CorporateWars, selectedBase, &CorporateWars::selectedBase);
KIV_LUA_METHOD(CorporateWars, isWar_2_Disabled, &CorporateWars::isWar_2_Disabled);
// From this line to warFinish the functions are the free wrappers of this file, not members of
// CorporateWars.
KIV_LUA_METHOD(CorporateWars, needTutorial, &needTutorial);
KIV_LUA_METHOD(CorporateWars, isQualificationFail, &isQualificationFail);
KIV_LUA_METHOD(CorporateWars, qualificationFail, &qualificationFail);
KIV_LUA_METHOD(CorporateWars, resetQualificationFail, &resetQualificationFail);
KIV_LUA_METHOD(CorporateWars, showInHUD, &showInHUD);
KIV_LUA_METHOD(CorporateWars, needShowInHUD, &needShowInHUD);
KIV_LUA_METHOD(CorporateWars, warFinish, &warFinish);
KIV_LUA_ENUMS(kWarStatus);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(CorporateWars_LogoInfo, memberOwned);
KIV_LUA_METHOD(CorporateWars_LogoInfo, bg, &logoBg);
KIV_LUA_METHOD(CorporateWars_LogoInfo, fg, &logoFg);
KIV_LUA_METHOD(CorporateWars_LogoInfo, shape, &logoShape);
KIV_LUA_METHOD(CorporateWars_LogoInfo, bgColor, &logoBgColor);
KIV_LUA_METHOD(CorporateWars_LogoInfo, fgColor, &logoFgColor);
KIV_LUA_METHOD(CorporateWars_LogoInfo, shapeColor, &logoShapeColor);
