/*
 * Requests rating lists and player profiles from the server, keeps the last answers in one static
 * State and hands them out as plist trees. A request stores its handle in State; onEvent()
 * recognises the finished response by that handle, loads it and calls the star base's event
 * handler, which can then fetch the data. Building a list's tree also marks that list as cached,
 * so later requests for it are answered at once until clear(). init() has to run first, since it
 * registers onEvent() for the finished requests.
 */
#include "sources/gameapi/logic/ratings/ratings.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/plist/element.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/protocol/answer_door.h"
#include "proto/gs_protocol.pb.h"
#include "proto/ratings.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>

namespace gameAPI {
namespace ratings {

namespace {

namespace rt = game_logic::ratings;

// A handle that is not null means a request of that kind is under way. There is one slot per kind,
// so at most one of each is awaited at a time.
struct State {
    bool inited = false;
    GSProtocol::Request* profileHandle = nullptr;
    GSProtocol::Request* corporationsHandle = nullptr;
    GSProtocol::Request* globalHandle = nullptr;
    GSProtocol::Request* countryHandle = nullptr;
    // Belongs to the request in profileHandle and is read when its answer arrives.
    bool isOwnProfileRequest = false;
    RatingData<PlayerRatingsInfo> global;
    RatingData<PlayerRatingsInfo> country;
    RatingData<CorporationRatingInfo> corporations;
    PlayerProfile profile;
};

// Constructed on first use and kept for the rest of the program. release() empties it, so a later
// init() can use it again.
State& state() {
    static State s;
    return s;
}

typedef void (GameAPIEventHandler::*Callback)() const;

// Without a star base or a handler the notice is dropped.
void callHandler(Callback callback) {
    StarBase* starBase = getStarBase();
    if (GameAPIEventHandler* handler = starBase ? starBase->getEventHandler() : nullptr)
        (handler->*callback)();
}

// Lists and profile share this, so sendActions(false) precedes every rating request and all of
// them use the profile's game API queue.
GSProtocol::Request* makeRatingRequest(const char* path, const gs_protocol::KeyValues& args) {
    protocol::sendActions(false);
    return protocol::makeRequestDirect(path, &args, profile::getGameAPIQueue());
}

// True means the answer is here or on its way. False means a request of this kind is already
// running or could not be made.
template <class Entry>
bool requestList(RatingData<Entry>& data, GSProtocol::Request*& handle, const char* path,
                 const char* playerId, const char* handleText, const char* error, Callback callback) {
    if (data.mPlist.isValid()) {
        // The callback runs inside this call, before the caller sees the result, so callers must
        // be ready for it when they ask.
        callHandler(callback);
        return true;
    }
    if (handle) return false;
    gs_protocol::KeyValues args;
    // Null leaves the argument out, while "" is sent as an empty player_id.
    if (playerId) args.addString("player_id", playerId);
    // handle refers to the slot in State, which is how onEvent() finds the request again. After a
    // failure the slot stays null and the next call may try anew.
    handle = makeRatingRequest(path, args);
    if (!KIV_REPORT_MSG(handle, handleText)) {
        KIV_LOG_ERROR("%s", error);
        return false;
    }
    return true;
}

// The two overloads hide that the messages name their entries differently, so one loadList()
// serves both.
const auto& entriesOf(const rt::PlayersRatingsResponse& message) {
    return message.players();
}
const auto& entriesOf(const rt::CorporationRatingResponse& message) {
    return message.corporations();
}

// Replaces the previous list completely. A message without season info resets the old season, so
// it cannot appear beside new entries.
template <class Entry, class Message> void loadList(RatingData<Entry>& data, const Message& message) {
    data.mSeasonState = int(message.season_state());
    if (message.has_season_info())
        data.mSeasonInfo.load(&message.season_info());
    else
        data.mSeasonInfo.reset();
    const auto& entries = entriesOf(message);
    // The cut is made from the end: with three entries over the limit, the first kMaxRatingEntries
    // stay in the server's order and the log says 3 more were refused.
    const int kept = std::min(entries.size(), kMaxRatingEntries);
    if (kept < entries.size())
        KIV_LOG_WARNING("a rating list keeps its first %d entries: %d more refused\n", kept,
                        entries.size() - kept);
    // A longer list before it gives its room back.
    std::vector<Entry>(size_t(kept)).swap(data.mEntries);
    for (int i = 0; i < kept; ++i)
        data.mEntries[size_t(i)].load(&entries.Get(i));
}

// Builds a new tree on every call and destroys the last one, so an Elem from an earlier call must
// not be used afterwards. The list keeps ownership of the result. A valid mPlist is also what
// makes requestList() skip the network.
template <class Entry> plist::Elem listPlist(RatingData<Entry>& data) {
    data.mPlist.destroy();
    data.mPlist = plist::Elem(plist::Element::create(plist::tDict, nullptr, nullptr));
    data.mPlist.addInt("seasonState", data.mSeasonState);
    // The key is "players" for corporations too, as one template writes all the lists.
    plist::Elem players = data.mPlist.addArray("players");
    for (const Entry& entry : data.mEntries)
        entry.toPlist(players.addDict("player"));
    data.mSeasonInfo.toPlist(data.mPlist.addDict("seasonInfo"));
    return data.mPlist;
}

template <class Entry> void clearList(RatingData<Entry>& data) {
    data.mSeasonState = 1;
    std::vector<Entry>().swap(data.mEntries); // its room given back
    data.mSeasonInfo.reset();
    // With the tree gone, the next request for this list goes to the server again.
    data.mPlist.destroy();
}

// Parses the answer; an answer that does not parse changes nothing and is logged.
template <class Message>
bool parse(const GSProtocol::Response* response, Message& message, const char* name) {
    // Missing data or a size above INT32_MAX counts as a failed parse and never reaches the
    // parser. The message is a local of onEvent(), so a partly filled one is not copied into
    // State.
    if (response->data && response->dataSize <= uint32_t(INT32_MAX) &&
        answer_door::parse(message, response->data, response->dataSize))
        return true;
    KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is %s.\n", name);
    return false;
}

// Taken by reference to empty the slot in State, so a late event for this request matches nothing
// in onEvent().
void cancel(GSProtocol::Request*& handle) {
    if (handle) protocol::cancelRequest(handle);
    handle = nullptr;
}

} // namespace

// A repeated call does nothing, so the callbacks are registered once. release() mirrors this with
// the same flag.
void init() {
    State& s = state();
    if (s.inited) return;
    s.profileHandle = s.corporationsHandle = s.globalHandle = s.countryHandle = nullptr;
    event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    event::registerCallback(EVENT_STAR_BASE_RELEASE, &onEvent);
    s.inited = true;
}

void release() {
    State& s = state();
    if (!s.inited) return;
    event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    event::unregisterCallback(EVENT_STAR_BASE_RELEASE, &onEvent);
    s.profileHandle = s.corporationsHandle = s.globalHandle = s.countryHandle = nullptr;
    clear();
    // The tree goes before the assignment, which overwrites its handle. The profile's other fields
    // are reset here because clear() leaves them alone.
    s.profile.mPlist.destroy();
    s.profile = PlayerProfile();
    s.inited = false;
}

bool getGlobalRating() {
    State& s = state();
    return requestList(s.global, s.globalHandle, "/proto_gs_api/ratings_v2/global_ratings", nullptr,
                       "gGlobalRatingHandle != 0", "requestGlobalRating(): error.\n",
                       &GameAPIEventHandler::onGlobalRatingResponse);
}

bool getCountryRating(const char* playerId) {
    State& s = state();
    return requestList(s.country, s.countryHandle, "/proto_gs_api/ratings_v2/country_ratings", playerId,
                       "gCountryRatingHandle != 0", "requestCountryRating(): error.\n",
                       &GameAPIEventHandler::onCountryRatingResponse);
}

bool getCorporationsRating() {
    State& s = state();
    return requestList(s.corporations, s.corporationsHandle, "/proto_gs_api/ratings_v2/corporations_ratings",
                       nullptr, "gCorporationsRatingHandle != 0", "requestCorporationsRating(): error.\n",
                       &GameAPIEventHandler::onCorporationsRatingResponse);
}

// Unlike the lists, a profile is requested again on each call, even if one was just loaded. False
// means one is already under way or the request failed.
bool getPlayerProfile(const char* playerId) {
    State& s = state();
    if (s.profileHandle) return false;
    gs_protocol::KeyValues args;
    if (playerId) args.addString("player_id", playerId);
    // Only "" marks the own player: "p1" and null both give false. The busy test above keeps a
    // second call from changing the flag while an answer is awaited.
    s.isOwnProfileRequest = playerId && !*playerId;
    s.profileHandle = makeRatingRequest("/proto_gs_api/ratings_v2/player_profile", args);
    if (!KIV_REPORT_MSG(s.profileHandle, "gProfileRequestHandle != 0")) {
        KIV_LOG_ERROR("requestPlayerProfile(): error.\n");
        return false;
    }
    return true;
}

void onEvent(uint8_t eventId, void* data) {
    State& s = state();
    if (eventId == EVENT_STAR_BASE_RELEASE) {
        // Cancels all four kinds, so no answer is processed for a base that is being released.
        for (GSProtocol::Request** handle :
             {&s.profileHandle, &s.corporationsHandle, &s.globalHandle, &s.countryHandle})
            cancel(*handle);
        return;
    }
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    GSProtocol::Request* handle = response->request;
    // Idle slots are null, so a response without a request would otherwise match the first idle
    // slot.
    if (!handle) return;
    const bool completed = response->status == sCompleted;
    const char* name = nullptr;
    if (handle == s.profileHandle) {
        // Freed before the status is looked at, so a failed request does not block the next one
        // and a handler may ask again from its callback.
        s.profileHandle = nullptr;
        name = "gProfileRequestHandle";
    } else if (handle == s.corporationsHandle) {
        s.corporationsHandle = nullptr;
        name = "gCorporationsRatingHandle";
    } else if (handle == s.globalHandle) {
        s.globalHandle = nullptr;
        name = "gGlobalRatingHandle";
    } else if (handle == s.countryHandle) {
        s.countryHandle = nullptr;
        name = "gCountryRatingHandle";
    } else {
        return;
    }
    // A request that did not complete is only logged, and the handler is not called.
    if (!completed) {
        KIV_LOG_INFO("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is %s.\n", name);
        return;
    }
    // A string_view compares the characters, where comparing the const char* values would compare
    // addresses.
    const std::string_view which = name;
    if (which == "gProfileRequestHandle") {
        rt::PlayerProfileResponse message;
        // The handler is called even if parsing failed, and then finds the data of the earlier
        // answer. The list branches below do the same.
        if (parse(response, message, name)) s.profile.load(&message, s.isOwnProfileRequest);
        callHandler(&GameAPIEventHandler::onPlayerProfileResponse);
    } else if (which == "gCorporationsRatingHandle") {
        rt::CorporationRatingResponse message;
        if (parse(response, message, name)) loadList(s.corporations, message);
        callHandler(&GameAPIEventHandler::onCorporationsRatingResponse);
    } else {
        // Both player lists arrive as the same message type, so only the matched handle tells
        // where the entries belong.
        const bool global = which == "gGlobalRatingHandle";
        rt::PlayersRatingsResponse message;
        if (parse(response, message, name)) loadList(global ? s.global : s.country, message);
        callHandler(global ? &GameAPIEventHandler::onGlobalRatingResponse
                           : &GameAPIEventHandler::onCountryRatingResponse);
    }
}

plist::Elem globalRatingData() {
    return listPlist(state().global);
}

plist::Elem countryRatingData() {
    return listPlist(state().country);
}

plist::Elem corporationRatingData() {
    return listPlist(state().corporations);
}

// Rebuilds the tree from the current fields on each call and destroys the previous one, so callers
// must not hold on to an older result.
plist::Elem playerProfileData() {
    PlayerProfile& profile = state().profile;
    profile.mPlist.destroy();
    profile.mPlist = plist::Elem(plist::Element::create(plist::tDict, nullptr, nullptr));
    profile.toPlist(profile.mPlist);
    return profile.mPlist;
}

// Empties the lists and drops all cached trees, but keeps the profile's fields. Requests under way
// are not cancelled, so their answers can still fill the lists afterwards.
void clear() {
    State& s = state();
    s.profile.mPlist.destroy();
    clearList(s.global);
    clearList(s.country);
    clearList(s.corporations);
}

// Opens the state before sending the actions. The rank's tutorial flag is set only while there is
// a star base.
void tutorShown() {
    Unlocks::getCurrentUnlocks()->openState(Unlocks::RATING);
    protocol::sendActions(false);
    if (StarBase* starBase = getStarBase())
        starBase->getPlayerInfo()->getPlayerRank()->setTutorComplete(true);
}

// Refers to the live list, not a copy. References to its entries end with the next loaded answer
// or clear(), as both replace the vector's storage.
const RatingData<PlayerRatingsInfo>& getGlobalRatingData() {
    return state().global;
}

const RatingData<PlayerRatingsInfo>& getCountryRatingData() {
    return state().country;
}

const RatingData<CorporationRatingInfo>& getCorporationsRatingData() {
    return state().corporations;
}

} // namespace ratings
} // namespace gameAPI
