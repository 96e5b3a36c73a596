/*
 * Tracks, per ad network, the ad units whose video is ready, and carries each video from load to
 * finish. Loading or showing takes the id off its list before the platform hook runs; the hook's
 * answer comes back through onRequestDone to onVideoAdAvailability, the one place that adds ids.
 * Music stays paused from a show until onVideoAdFinished or a refusal. Separately, attribution
 * data is requested once the account id is known, at init or on the id-changed event.
 */
#include "native/common/video_ads_service.h"

#include "native/common/account_new.h"
#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/media/music/music.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/gs_protocol.pb.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr const char* kServiceNames[numAdServices] = {"Unity", "AdMob", "Tapligh", "Facebook"};

std::vector<std::string> gLoaded[numAdServices];
seams::Slot<VideoAdAvailabilityListener> gListener({"platform::setVideoAdAvailabilityListener",
                                                    seams::kProgram, seams::kStart,
                                                    "the video ads module (video_ads::init)"});
// Set when the request goes out, not when data arrives; initVideoAds clears it for the next run.
bool gAttributionRequested = false;

bool validService(int service) {
    return service >= 0 && service < numAdServices;
}

// Needs a checked service and a non-null id. The iterator is good only until that service's list
// changes.
std::vector<std::string>::iterator findLoaded(int service, const char* adUnitId) {
    std::vector<std::string>& list = gLoaded[service];
    return std::find(list.begin(), list.end(), adUnitId);
}

void onRequestDone(int service, void* adUnitId, int available) {
    onVideoAdAvailability(service, static_cast<const char*>(adUnitId), available != 0);
}

// Drops the listener as well, so one set before initVideoAds does not survive it.
void clearAll() {
    gListener = nullptr;
    for (std::vector<std::string>& list : gLoaded)
        list.clear();
}

void onEvent(uint8_t eventId, void*) {
    if (eventId == EVENT_ACCOUNT_ID_CHANGED) requestAttribution();
}

} // namespace

const char* getAdServiceName(int service) {
    return validService(service) ? kServiceNames[service] : nullptr;
}

int getAdServiceByName(const char* name) {
    if (name)
        for (int i = 0; i < numAdServices; ++i)
            if (std::strcmp(kServiceNames[i], name) == 0) return i;
    return numAdServices;
}

bool hasVideoAd(int service, const char* adUnitId) {
    if (!KIV_ASSERT(validService(service)) || !adUnitId) return false;
    return findLoaded(service, adUnitId) != gLoaded[service].end();
}

void loadVideoAd(int service, const char* adUnitId) {
    if (!KIV_ASSERT(validService(service)) || !adUnitId) return;
    auto it = findLoaded(service, adUnitId);
    // Until the hook answers, the unit counts as not loaded. Erasing first also keeps an answer
    // given during the request from being lost.
    if (it != gLoaded[service].end()) gLoaded[service].erase(it);
    requestVideoAd(service, adUnitId, &onRequestDone);
}

void onVideoAdAvailability(int service, const char* adUnitId, bool available) {
    if (!validService(service) || !adUnitId) return;
    auto it = findLoaded(service, adUnitId);
    // A repeated report leaves the list unchanged, so an id appears at most once, yet the listener
    // is still told.
    if (available && it == gLoaded[service].end())
        gLoaded[service].emplace_back(adUnitId);
    else if (!available && it != gLoaded[service].end())
        gLoaded[service].erase(it);
    if (gListener) gListener(service, available);
}

void showVideoAd(int service, const char* adUnitId, int adType) {
    if (!KIV_ASSERT(validService(service)) || !adUnitId) return;
    auto it = findLoaded(service, adUnitId);
    if (it == gLoaded[service].end()) return;
    // The id is copied first: the list entry goes before the hook may call back.
    const std::string id = *it;
    gLoaded[service].erase(it);
    // Paused before the hook, so a finish reported from inside it resumes the music last.
    music::setPaused(true);
    if (!showVideoAd(adType, service, id.c_str(), &onVideoAdFinished)) {
        // Refused: no video follows, so no finish will resume the music.
        KIV_LOG_ERROR("Couldn't show the %s video '%s'\n", kServiceNames[service], id.c_str());
        music::setPaused(false);
    }
}

void onVideoAdFinished(int service, int result) {
    music::setPaused(false);
    // An unknown service is sent as -1: 4 becomes -1, while 3 stays 3.
    VideoAdFinished record = {validService(service) ? service : -1, result};
    event::send(EVENT_VIDEO_AD_FINISHED, &record);
}

void setVideoAdAvailabilityListener(VideoAdAvailabilityListener listener) {
    gListener = listener;
}

int getNumLoadedVideoAds(int service) {
    return validService(service) ? int(gLoaded[service].size()) : 0;
}

void initVideoAds() {
    clearAll();
    gAttributionRequested = false;
    event::registerCallback(EVENT_ACCOUNT_ID_CHANGED, &onEvent);
    // The id may already be known, and then no change event need follow.
    requestAttribution();
}

void shutdownVideoAds() {
    event::unregisterCallback(EVENT_ACCOUNT_ID_CHANGED, &onEvent);
    clearAll();
}

bool requestAttribution() {
    if (!gAttributionRequested && account_new::hasAccountId()) {
        // Set before the hook, so a nested call cannot request twice. While the id is unknown the
        // result is false and onEvent tries again.
        gAttributionRequested = true;
        requestAttributionData(&onAttributionData);
    }
    return gAttributionRequested;
}

void onAttributionData(const char* json) {
    gs_protocol::KeyValues args;
    if (json) args.addString("serialised_json_data", json);
    if (!GSProtocol::makeRequest(kAttributionPath, &args, GSProtocol::getDefaultQueue()))
        KIV_LOG_ERROR("Couldn't send the attribution data\n");
}

} // namespace platform
