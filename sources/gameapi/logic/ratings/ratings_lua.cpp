// The ratings_* script functions. The data functions hand out the cached plist forms, which read
// invalid once rebuilt or cleared.
#include "native/lua/binding.h"
#include "native/lua/script_elem.h"
#include "sources/gameapi/logic/ratings/ratings.h"

KIV_LUA_FUNCTION(ratings_getGlobalRating, &gameAPI::ratings::getGlobalRating);
KIV_LUA_FUNCTION(ratings_getCountryRating, &gameAPI::ratings::getCountryRating);
KIV_LUA_FUNCTION(ratings_getCorporationsRating, &gameAPI::ratings::getCorporationsRating);
KIV_LUA_FUNCTION(ratings_getPlayerProfile, &gameAPI::ratings::getPlayerProfile);
KIV_LUA_FUNCTION(ratings_globalRatingData, &gameAPI::ratings::globalRatingData);
KIV_LUA_FUNCTION(ratings_countryRatingData, &gameAPI::ratings::countryRatingData);
KIV_LUA_FUNCTION(ratings_corporationRatingData, &gameAPI::ratings::corporationRatingData);
KIV_LUA_FUNCTION(ratings_playerProfileData, &gameAPI::ratings::playerProfileData);
KIV_LUA_FUNCTION(ratings_clear, &gameAPI::ratings::clear);
KIV_LUA_FUNCTION(ratings_tutorShown, &gameAPI::ratings::tutorShown);
