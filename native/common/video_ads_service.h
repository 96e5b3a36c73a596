// The engine's ad service layer: four rewarded-video networks, the ad units whose video each has
// loaded, loading and playing through the platform's hooks, the end of a video as an engine event,
// and the marketing attribution data handed to the game server. Main thread only.
#pragma once

#include <cstdint>

constexpr uint8_t EVENT_VIDEO_AD_FINISHED = 61; // data: platform::VideoAdFinished

namespace platform {

constexpr int numAdServices = 4; // also the index of "no network"

// The data of EVENT_VIDEO_AD_FINISHED.
struct VideoAdFinished {
    int service; // -1 for none
    int result;  // above 0: watched to its reward
};

using VideoAdAvailabilityListener = void (*)(int service, bool available);

constexpr const char* kAttributionPath = "proto_gs_api/kochava/set_player_attribution";

const char* getAdServiceName(int service); // "Unity", "AdMob", "Tapligh", "Facebook"; null above 3
int getAdServiceByName(const char* name);  // exact match; numAdServices when unknown
bool hasVideoAd(int service, const char* adUnitId);
void loadVideoAd(int service, const char* adUnitId);
void onVideoAdAvailability(int service, const char* adUnitId, bool available);
void showVideoAd(int service, const char* adUnitId, int adType); // only a loaded video is played
void onVideoAdFinished(int service, int result);
void setVideoAdAvailabilityListener(VideoAdAvailabilityListener listener);
int getNumLoadedVideoAds(int service); // 0 outside 0..3

void initVideoAds();
void shutdownVideoAds();
bool requestAttribution(); // once per run, when the account id is known
void onAttributionData(const char* json);

} // namespace platform
