// Script functions of the engine services (account, game center).
#include "native/common/account_new.h"
#include "native/common/game_center.h"
#include "native/lua/binding.h"

namespace services_script {
namespace {

const char* accountId() {
    return account_new::getAccountId().c_str();
}

} // namespace

} // namespace services_script

KIV_LUA_FUNCTION(account_new_getId, &services_script::accountId);
KIV_LUA_FUNCTION(GameCenter_login, &game_center::login);
KIV_LUA_FUNCTION(GameCenter_isLoggedIn, &game_center::isLoggedIn);
KIV_LUA_FUNCTION(GameCenter_getPlayerName, &game_center::getPlayerName);
KIV_LUA_FUNCTION(GameCenter_showAchievemntsUI, &game_center::showAchievemntsUI);
