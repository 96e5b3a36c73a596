/*
 * Chooses an advertising placement for a kind of reward, plays its video and grants the reward
 * when the finish event arrives. The showVideoAdFor functions store the kind and target as pending
 * and call showVideoAd, which asks selectAdService for a placement with a ready video.
 * onVideoFinished later takes the pending pair and passes it to the star base or to the script
 * handler. The pending pair, the showing flag and the remaining count are globals shared by these
 * steps. init must run before a finish event can be received, and shutdown undoes its
 * registrations.
 */
#include "sources/ads/video_ads.h"

#include "native/common/config.h"
#include "native/common/video_ads_service.h"
#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/math/random.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstring>
#include <utility>
#include <vector>

namespace video_ads {

namespace {

struct KindInfo {
    const char* name;
    const char* label;
};
// The row number is the kind, so the rows must stay in the order of the ak constants. The name is
// both the key of the kind's placements in the config and the word scripts use; the label goes to
// the server.
constexpr KindInfo kKinds[numAdKinds] = {
    {"buildings", "building_acceleration"},
    {"units", "troop_acceleration"},
    {"techs", "technology_acceleration"},
    {"fortune", ""},
    {"fortune_force", ""},
};
// init and shutdown both walk this list, so an event added here is registered and released
// together. It also needs a case in onEvent.
constexpr uint8_t kEvents[] = {EVENT_GAME_START_LISTEN_INPUT, EVENT_APP_ACTIVATED, EVENT_VIDEO_AD_FINISHED,
                               EVENT_STAR_BASE_READY};

// A negative count means no limit and is never lowered. 0 blocks every video, and a positive count
// drops by one with each video started.
int gAdsLeft = -1;
bool gEnabled = true;
bool gShowing = false;
// numAdKinds means that no reward is pending.
int gPendingKind = numAdKinds;
// The uid of the object to speed up; 0 for the lucky wheel, which has none.
unsigned gPendingTarget = 0;

struct Candidate {
    int service;
    AdUnitId id;
    // Random placements are tried after the fixed ones, in shuffled order.
    bool random;
};

// The kind's placements whose "type" names a network, in config order.
std::vector<Candidate> placements(int kind) {
    std::vector<Candidate> out;
    // Makes an unknown kind an empty list and keeps it away from getKindName, which would assert.
    if (kind < 0 || kind >= numAdKinds) return out;
    const plist::Elem list =
        config::get(kGameConfig).getElementByPath(kPlacementsPath).getElement(getKindName(kind));
    const uint32_t count = list.getNumElems();
    for (uint32_t i = 0; i < count; ++i) {
        const plist::Elem entry = list.getElementAt(i);
        const int service = platform::getAdServiceByName(entry.getElement("type").getString(""));
        // Entries of an unknown network are skipped, and the rest of the list is still used.
        if (service >= platform::numAdServices) continue;
        Candidate& c = out.emplace_back();
        c.service = service;
        c.id.assignTruncated(entry.getElement("id").getString(""));
        c.random = entry.getElement("random").getBool(false);
    }
    return out;
}

gameAPI::StarBase* baseInMode(int mode) {
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    return base && base->getMode() == mode ? base : nullptr;
}

void sendWatchAction(int action, int kind) {
    gameAPI::protocol::starBaseAction(action, {{"label", getKindLabel(kind)}});
}

// The speed-up a watched video of the pending kind earns, then the count of watched videos.
void grantSpeedUp(gameAPI::StarBase* base, int service, int kind, unsigned target,
                  const gameAPI::profile::BaseWatch& watch) {
    const int uid = int(target);
    bool applied = false;
    switch (kind) {
    case akBuildings:
        applied = base->speedUpUpgradeForVideoAd(service, uid);
        break;
    case akUnits:
        applied = base->speedUpUnitProductionForVideoAd(service, uid);
        break;
    case akTechs:
        applied = base->speedUpTechProductionForVideoAd(service, uid);
        break;
    default:
        // Covers the lucky wheel and the case of nothing pending: neither gives a speed-up nor
        // raises the watch count.
        return;
    }
    // Only logged: the video was watched, so it is counted below even when the speed-up did not
    // apply.
    if (!applied) KIV_LOG_WARNING("video ad speed-up of object %u was not applied\n", target);
    if (!watch.holds()) return; // the scripts told of the speed-up released the base
    base->setVideoWatchCount(base->getVideoWatchCount() + 1);
}

// The lucky wheel's video: the scripts get its result (0 included); after a forced one the next
// star-base request says that it follows a video.
void endLuckyWheel(gameAPI::StarBase* base, int kind, int result) {
    // Set before the scripts run, so a request made from inside the callback comes after the mark.
    if (kind == akFortuneForce) gameAPI::profile::setAfterVideoAd();
    if (GameAPIEventHandler* handler = base->getEventHandler()) handler->onVideoForLuckyWheelCallback(result);
}

void onVideoFinished(const platform::VideoAdFinished* finished) {
    // The scripts told of the reward may release the base: it is freed after this.
    const luaKiv::CallScope hold;
    const gameAPI::profile::BaseWatch watch;
    // Settled before the scripts hear of the reward: a video they start has its own pending one.
    const int kind = gPendingKind;
    const unsigned target = gPendingTarget;
    gShowing = false;
    gPendingKind = numAdKinds;
    // Sent for each finish event, including one that earns nothing. With nothing pending the label
    // is empty.
    sendWatchAction(gameAPI::protocol::sbaFinishWatchVideo, kind);
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    // A reward needs finish data, a real service and a star base in own or attack mode. A null
    // pointer or a service of -1 ends here without one.
    const bool counted =
        finished && finished->service != -1 && base &&
        (base->getMode() == gameAPI::StarBase::modeOwn || base->getMode() == gameAPI::StarBase::modeAttack);
    const bool luckyWheel = kind == akFortune || kind == akFortuneForce;
    // The wheel takes a result of 0 as an answer for the scripts, while a speed-up needs more than
    // 0. A negative result does nothing for either kind.
    if (counted && luckyWheel && finished->result >= 0)
        endLuckyWheel(base, kind, finished->result);
    else if (counted && finished->result > 0)
        grantSpeedUp(base, finished->service, kind, target, watch);
}

// The reward is pending before the video starts, since a network may finish it before
// showVideoAd returns; a video that does not start leaves the earlier pending reward.
bool showFor(int kind, unsigned target) {
    const int previousKind = gPendingKind;
    const unsigned previousTarget = gPendingTarget;
    gPendingTarget = target;
    gPendingKind = kind;
    // If units for object 9 cannot start while buildings for object 7 is pending, the lines below
    // put buildings and 7 back, so a late finish of the earlier video still rewards the right
    // object.
    if (showVideoAd(kind)) return true;
    gPendingKind = previousKind;
    gPendingTarget = previousTarget;
    return false;
}

} // namespace

void onAvailabilityChange(int service, bool) {
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    // Without a base, or with a base that has no handler, the change is dropped.
    if (GameAPIEventHandler* handler = base ? base->getEventHandler() : nullptr)
        handler->onVideoAdAvailabilityChange(service);
}

void init() {
    platform::setVideoAdAvailabilityListener(&onAvailabilityChange);
    // Only the state of a running video is cleared; the remaining count and the enabled flag keep
    // their values.
    gShowing = false;
    gPendingKind = numAdKinds;
    gPendingTarget = 0;
    for (uint8_t id : kEvents)
        event::registerCallback(id, &onEvent);
}

void shutdown() {
    platform::setVideoAdAvailabilityListener(nullptr);
    for (uint8_t id : kEvents)
        event::unregisterCallback(id, &onEvent);
}

void onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case EVENT_GAME_START_LISTEN_INPUT:
        preloadVideoAds();
        break;
    case EVENT_APP_ACTIVATED:
        gShowing = false; // the pending kind stays: a late end of the video still counts
        break;
    case EVENT_VIDEO_AD_FINISHED:
        onVideoFinished(static_cast<const platform::VideoAdFinished*>(data));
        break;
    default:
        break;
    }
}

const char* getKindName(int kind) {
    // An invalid kind is a mistake of the calling code here, unlike in getKindByName, and yields
    // an empty name after the assertion.
    if (!KIV_ASSERT_MSG(kind >= 0 && kind < numAdKinds, "false")) return "";
    return kKinds[kind].name;
}

int getKindByName(const char* name) {
    if (name)
        for (int kind = 0; kind < numAdKinds; ++kind)
            if (std::strcmp(kKinds[kind].name, name) == 0) return kind;
    // Names come from scripts: an unknown one is refused, not asserted.
    KIV_LOG_ERROR("Unknown video ad kind '%s'\n", name ? name : "NULL");
    // The result works as a kind without placements, so hasVideoAd answers false for an unknown
    // name.
    return numAdKinds;
}

const char* getKindLabel(int kind) {
    // No assertion, because a finish event with nothing pending asks for the label of numAdKinds.
    return kind >= 0 && kind < numAdKinds ? kKinds[kind].label : "";
}

int selectAdService(int kind, AdUnitId& adUnitId) {
    // Cleared first, so the id stays empty when no service is found.
    adUnitId.clear();
    const std::vector<Candidate> candidates = placements(kind);
    std::vector<const Candidate*> randoms;
    for (const Candidate& c : candidates) {
        // Fixed placements win in config order. With A fixed, B and C random and D fixed, the
        // order of trial is A, D, then B and C in either order. The random ones are only collected
        // in this pass.
        if (c.random) {
            randoms.push_back(&c);
        } else if (platform::hasVideoAd(c.service, c.id.c_str())) {
            adUnitId = c.id;
            return c.service;
        }
    }
    // A shuffle from the back: each step swaps the last open place with one at or before it. With
    // three entries and a random number of 7, the first step takes 7 % 3 = 1 and swaps places 2
    // and 1. Only pointers move; candidates must stay unchanged while they are in use.
    for (size_t i = randoms.size(); i > 1; --i)
        std::swap(randoms[i - 1], randoms[size_t(math::random15()) % i]);
    for (const Candidate* c : randoms) {
        if (platform::hasVideoAd(c->service, c->id.c_str())) {
            adUnitId = c->id;
            return c->service;
        }
    }
    return platform::numAdServices;
}

bool showVideoAd(int kind) {
    // Only 0 stops here; -1 passes as unlimited. Both refusals come before anything is sent or
    // changed, which lets showFor restore its state.
    if (gAdsLeft == 0) return false;
    AdUnitId id;
    const int service = selectAdService(kind, id);
    if (service >= platform::numAdServices) return false;
    sendWatchAction(gameAPI::protocol::sbaStartWatchVideo, kind);
    gameAPI::protocol::sendActions(false); // the server learns of the video before it plays
    // Set before the platform call, because a network that finishes within that call clears it
    // again in onVideoFinished. Setting it afterwards would leave it stuck on true.
    gShowing = true;
    platform::showVideoAd(service, id.c_str(), kVideoAdType);
    if (gAdsLeft > 0) --gAdsLeft;
    return true;
}

bool hasVideoAd(const char* kindName) {
    const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    // Having no base at all does not refuse the video, but a base in a mode other than own does.
    if ((base && base->getMode() != gameAPI::StarBase::modeOwn) || gAdsLeft == 0) return false;
    AdUnitId id;
    return selectAdService(getKindByName(kindName), id) < platform::numAdServices;
}

void preloadVideoAds() {
    // Loading is started only in the own base, and only for placements that have no video ready
    // yet.
    if (!baseInMode(gameAPI::StarBase::modeOwn)) return;
    for (int kind = 0; kind < numAdKinds; ++kind)
        for (const Candidate& c : placements(kind))
            if (!platform::hasVideoAd(c.service, c.id.c_str()))
                platform::loadVideoAd(c.service, c.id.c_str());
}

bool isEnabled() {
    return gEnabled;
}

void setEnabled(bool enabled) {
    gEnabled = enabled;
}

int getVideoAdsLeft() {
    return gAdsLeft;
}

void setVideoAdsLeft(int count) {
    gAdsLeft = count;
}

bool isShowingVideoAd() {
    return gShowing;
}

int videoAdState() {
    const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    // The comparison belongs to the condition: a base with videos off, or a count of 0, asks for
    // the banner. Without a base only the count decides.
    return (base && base->isVideoAdsOff()) || gAdsLeft == 0 ? vasNeedBanner : vasOk;
}

bool isVideoAdForCrystalsAvailable() {
    const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!base) return false;
    const int minRank =
        gameAPI::configInt(config::get(kGameConfig).getElementByPath("game.video_ad_for_crystals_rank"),
                           kDefaultCrystalsMinRank);
    return base->getRank() >= minRank;
}

bool isVideoAdForSpeedupAvailable() {
    const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    if (!base) return false;
    // In the event's own mode, with the enabled flag set, rank 1 is enough and the configured rank
    // is not read. Otherwise the config value or its default applies. Clearing the flag therefore
    // raises the required rank but does not stop videos.
    const int minRank = base->isEventOwnMode() && gEnabled
                            ? 1
                            : gameAPI::configInt(config::get(kAdConfig).getElement("videoAdSpeedupMinrank"),
                                                 kDefaultSpeedUpMinRank);
    return base->getRank() >= minRank;
}

int getSpeedUpTimeSeconds() {
    return config::get(kAdConfig).getElement("videoAdSpeedUpTimeSeconds").getInt(kDefaultSpeedUpSeconds);
}

int getPendingKind() {
    return gPendingKind;
}

unsigned getPendingTarget() {
    return gPendingTarget;
}

// True means that the video has started; the speed-up comes later, with the finish event. The same
// holds for the functions below.
bool showVideoAdForBuildingUpgradeSpeedUp(unsigned uid) {
    return showFor(akBuildings, uid);
}

bool showVideoAdForUnitsProductionSpeedUp(unsigned uid) {
    return showFor(akUnits, uid);
}

bool showVideoAdForTechsProductionSpeedUp(unsigned uid) {
    return showFor(akTechs, uid);
}

bool showVideoAdForLuckyWheel() {
    return showFor(akFortune, 0);
}

bool showVideoAdForLuckyWheelForce() {
    // Differs from the plain wheel only by its kind, which makes endLuckyWheel mark the next
    // star-base request.
    return showFor(akFortuneForce, 0);
}

} // namespace video_ads
