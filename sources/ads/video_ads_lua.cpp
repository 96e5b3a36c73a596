// The video_ads script module: the state constants and one global function per operation.
#include "native/lua/binding.h"
#include "sources/ads/video_ads.h"

namespace {

using luaKiv::EnumEntry;

// The values come straight from the C++ enum, so renumbering it needs no edit here, but a new
// state needs its own row before scripts can name it.
constexpr EnumEntry kVideoAdStates[] = {
    {"video_ads", "vasOk", video_ads::vasOk},
    {"video_ads", "vasNeedBanner", video_ads::vasNeedBanner},
    {"video_ads", "vasLocked", video_ads::vasLocked},
    {"video_ads", "numVideoAdStates", video_ads::numVideoAdStates},
};

} // namespace

KIV_LUA_ENUMS(kVideoAdStates);
// Takes the kind's config key as text, while the show functions below carry the kind in their
// names.
KIV_LUA_FUNCTION(video_ads_hasVideoAd, &video_ads::hasVideoAd);
KIV_LUA_FUNCTION(video_ads_isEnabled, &video_ads::isEnabled);
KIV_LUA_FUNCTION(video_ads_isVideoAdForCrystalsAvailable, &video_ads::isVideoAdForCrystalsAvailable);
KIV_LUA_FUNCTION(video_ads_isVideoAdForSpeedupAvailable, &video_ads::isVideoAdForSpeedupAvailable);
// The building, techs and units variants take the uid of the target; the two lucky wheel ones take
// no argument.
KIV_LUA_FUNCTION(video_ads_showVideoAdForBuildingUpgradeSpeedUp,
                 &video_ads::showVideoAdForBuildingUpgradeSpeedUp);
KIV_LUA_FUNCTION(video_ads_showVideoAdForLuckyWheel, &video_ads::showVideoAdForLuckyWheel);
KIV_LUA_FUNCTION(video_ads_showVideoAdForLuckyWheelForce, &video_ads::showVideoAdForLuckyWheelForce);
KIV_LUA_FUNCTION(video_ads_showVideoAdForTechsProductionSpeedUp,
                 &video_ads::showVideoAdForTechsProductionSpeedUp);
KIV_LUA_FUNCTION(video_ads_showVideoAdForUnitsProductionSpeedUp,
                 &video_ads::showVideoAdForUnitsProductionSpeedUp);
KIV_LUA_FUNCTION(video_ads_videoAdState, &video_ads::videoAdState);
