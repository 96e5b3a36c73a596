// The game's rewarded video ads: placements per reward kind from config, the choice of a network
// with a loaded video, showing it, and the end of a video. Main thread only. Scripts reach it
// through the video_ads_* functions.
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>

constexpr uint8_t EVENT_STAR_BASE_READY = 130;
constexpr uint8_t EVENT_GAME_START_LISTEN_INPUT = 142;

namespace video_ads {

enum AdKind { akBuildings = 0, akUnits, akTechs, akFortune, akFortuneForce, numAdKinds };
enum VideoAdState { vasOk = 0, vasNeedBanner, vasLocked, numVideoAdStates };

using AdUnitId = SimpleString<256>;

constexpr int kGameConfig = 0;
constexpr int kAdConfig = 37;
constexpr const char* kPlacementsPath = "ad.video_new.win32";
constexpr int kDefaultSpeedUpSeconds = 900;
constexpr int kVideoAdType = 1;

void init();
void shutdown();
void onEvent(uint8_t eventId, void* data);

const char* getKindName(int kind);   // the config key; "" for numAdKinds or any other value
int getKindByName(const char* name); // numAdKinds when unknown
const char* getKindLabel(int kind);  // the label of the kind's star-base actions
// The network chosen for a kind and its ad unit id; platform::numAdServices when none is loaded.
int selectAdService(int kind, AdUnitId& adUnitId);
bool showVideoAd(int kind);
bool hasVideoAd(const char* kindName);
void preloadVideoAds(); // asks every placement's network to load its video

bool isEnabled();
void setEnabled(bool enabled);
int getVideoAdsLeft();
void setVideoAdsLeft(int count); // negative: no limit
bool isShowingVideoAd();
int videoAdState();
int getSpeedUpTimeSeconds();
int getPendingKind();
unsigned getPendingTarget();

bool showVideoAdForBuildingUpgradeSpeedUp(unsigned uid);
bool showVideoAdForUnitsProductionSpeedUp(unsigned uid);
bool showVideoAdForTechsProductionSpeedUp(unsigned uid);
bool showVideoAdForLuckyWheel();
bool showVideoAdForLuckyWheelForce();

} // namespace video_ads
