// The game's rewarded video ads: placements per reward kind from config, the choice of a network
// with a loaded video, showing it, and the end of a video. Main thread only. Scripts reach it
// through the video_ads_* functions.
#pragma once

#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/events/game_events.h"

#include <cstdint>

namespace video_ads {

enum AdKind { akBuildings = 0, akUnits, akTechs, akFortune, akFortuneForce, numAdKinds };
enum VideoAdState { vasOk = 0, vasNeedBanner, vasLocked, numVideoAdStates };

using AdUnitId = SimpleString<256>;

constexpr int kGameConfig = 0;
constexpr int kAdConfig = 37;
constexpr const char* kPlacementsPath = "ad.video_new.win32";
constexpr int kDefaultSpeedUpSeconds = 900;
constexpr int kDefaultSpeedUpMinRank = 5;
constexpr int kDefaultCrystalsMinRank = 10;
constexpr int kVideoAdType = 1;

void init();
void shutdown();
void onEvent(uint8_t eventId, void* data);
// A network's availability changed: the scripts hear the network's index.
void onAvailabilityChange(int service, bool available);

const char* getKindName(int kind);   // the config key; "" for numAdKinds or any other value
int getKindByName(const char* name); // numAdKinds when unknown
const char* getKindLabel(int kind);  // the label of the kind's star-base actions
// The network chosen for a kind and its ad unit id; platform::numAdServices when none is loaded.
int selectAdService(int kind, AdUnitId& adUnitId);
bool showVideoAd(int kind);
// False while a base in another mode than its own exists, or when no videos are left.
bool hasVideoAd(const char* kindName);
void preloadVideoAds();               // on the own base: asks every placement's network to load its video
bool isVideoAdForCrystalsAvailable(); // a base exists and its player has the rank for it
bool isVideoAdForSpeedupAvailable();

bool isEnabled();
void setEnabled(bool enabled);
int getVideoAdsLeft();
void setVideoAdsLeft(int count); // negative: no limit
bool isShowingVideoAd();
int videoAdState(); // vasNeedBanner when the base asks for a banner or no videos are left
int getSpeedUpTimeSeconds();
int getPendingKind();
unsigned getPendingTarget();

bool showVideoAdForBuildingUpgradeSpeedUp(unsigned uid);
bool showVideoAdForUnitsProductionSpeedUp(unsigned uid);
bool showVideoAdForTechsProductionSpeedUp(unsigned uid);
bool showVideoAdForLuckyWheel();
bool showVideoAdForLuckyWheelForce();

} // namespace video_ads
