/*
 * Exposes the sign-in offer to scripts. The rows bind straight to the C++ methods except for the
 * remaining time, which passes through a small wrapper that changes its range.
 */
#include "sources/gameapi/logic/authorization/authorization_lua.h"

#include <algorithm>
#include <cstdint>

luaKiv::ObjectHandle gameAPI::attachForScripts(Authorization* authorization) {
    return luaKiv::attachObject(authorization);
}

namespace authorization_lua {

using gameAPI::Authorization;

// Scripts read the time left as an unsigned number: an offer past its end has none left.
uint32_t offerRemainTime(Authorization& authorization) {
    // The clamp must come before the cast: ten seconds past the end the method gives -10, which as
    // an unsigned number would read 4294967286.
    return uint32_t(std::max(authorization.getOfferRemainTime(), 0));
}

} // namespace authorization_lua

using gameAPI::Authorization;

// clang-format off
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Authorization, memberOwned);
KIV_LUA_METHOD(Authorization, applyOffer, &Authorization::applyOffer);
KIV_LUA_METHOD(Authorization, isLoggedIn, &Authorization::isLoggedIn);
KIV_LUA_METHOD(Authorization, isOfferAvaliable, &Authorization::isOfferAvaliable);
KIV_LUA_METHOD(Authorization, isOfferExpired, &Authorization::isOfferExpired);
KIV_LUA_METHOD(Authorization, isOfferUsed, &Authorization::isOfferUsed);
KIV_LUA_METHOD(Authorization, isValid, &Authorization::isValid);
// Bound to the wrapper, not the member, so scripts never see the negative values C++ callers get.
KIV_LUA_METHOD(Authorization, getOfferRemainTime, &authorization_lua::offerRemainTime);
KIV_LUA_METHOD(Authorization, getType, &Authorization::getType);
KIV_LUA_METHOD(Authorization, login, &Authorization::login);
KIV_LUA_METHOD(Authorization, logout, &Authorization::logout);
KIV_LUA_METHOD(Authorization, seeOffer, &Authorization::seeOffer);
// clang-format on
