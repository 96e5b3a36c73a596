/*
 * Keeps one player's name, resources, rank and country as the server's record gives them. load
 * checks the resource lists before it changes anything, then fills the fields; for the player's
 * own base it also passes the name to the chat. Renaming takes two steps: setPlayerName sends the
 * request and listens, and onEvent later applies the answer and tells the scripts. Some calls may
 * release the star base and this object with it, so the order of steps matters there.
 */
#include "sources/gameapi/logic/playerinfo/player_info.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/lua/luakivprivate.h"
#include "native/network/chat/chat.h"
#include "native/resources/localization.h"
#include "native/tools/unicode_case.h"
#include "proto/player_info.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameplay/game_shell.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gameAPI {

namespace {

constexpr uint32_t kNameCapacity = 64; // the bytes a PlayerName holds, terminator included
// Leaves room for the dots: 60 bytes, 3 dots and the terminator fill the 64 bytes exactly.
constexpr uint32_t kNameShortened = 60;

// Caps instead of casting, so a count of 3000000000 becomes 2147483647 and not a negative number.
int infoInt(uint32_t value) {
    return int(std::min<uint32_t>(value, INT32_MAX));
}

// The pointer is tested before strlen reads it. The length is in bytes, so a single two-byte
// character would pass as well.
bool isTwoByteCode(const char* code) {
    return KIV_REPORT_MSG(code && std::strlen(code) == 2, "countryCode && strlen(countryCode) == 2");
}

// A code that is refused leaves the stored one as it was; an accepted one is kept in upper case,
// so "us" is stored as "US".
void storeCountryCode(CountryCode& target, const char* code) {
    if (!isTwoByteCode(code)) return;
    std::string upper;
    unicode::toUpperUtf8(upper, code);
    target.assignTruncated(upper.c_str());
}

// The resource type of an entry; numResourceTypes (reported) when it names none: an unknown kind
// arrives as an entry without its type.
template <class Entry> int resourceType(const Entry& entry) {
    if (!entry.has_type()) {
        KIV_REPORT_MSG(false, "!\"Unknown proto resource type!\"");
        return resources::numResourceTypes;
    }
    return resources::typeFromProto(entry.type());
}

} // namespace

// Stores a name of up to 63 bytes whole and returns true; from 64 bytes on it stores a shortened
// name ending in dots and returns false. The target is emptied before the name is read, so the
// name must not point into the target.
bool assignPlayerName(PlayerName& target, const char* name, uint32_t length) {
    constexpr uint32_t kMax = kNameCapacity - 1;
    if (length <= kMax) {
        target.clear();
        target.appendTruncated(name, length);
        return true;
    }
    target.clear();
    target.appendTruncated(name, simple_string::fitLength(name, kNameShortened));
    target.appendTruncated("...");
    return false;
}

// Scripts can hold the league and the rank as objects of their own, so all three are attached. The
// destructor has to detach the same three.
PlayerInfo::PlayerInfo(StarBase* starBase) : mStarBase(starBase) {
    for (void* object :
         {static_cast<void*>(this), static_cast<void*>(&mLeague), static_cast<void*>(&mPlayerRank)})
        luaKiv::attachObject(object);
}

PlayerInfo::~PlayerInfo() {
    for (void* object :
         {static_cast<void*>(this), static_cast<void*>(&mLeague), static_cast<void*>(&mPlayerRank)})
        luaKiv::detachObject(object);
    // The listener is registered only while a rename is pending. Left in place, it would deliver
    // the answer to a destroyed object.
    if (mNamePending) event::unregisterListener(EVENT_PLAYER_NAME_RESULT, this);
}

bool PlayerInfo::load(const game_logic::player_info::PlayerInfo* info) {
    if (!KIV_REPORT_MSG(info, "info")) return false;
    // The resource lists are checked first: a refused record changes nothing.
    for (const auto& resource : info->resources())
        if (resourceType(resource) >= numResourceTypes) return false;
    for (const auto& capacity : info->resources_max_count()) {
        if (resourceType(capacity) >= numResourceTypes) return false;
        // Larger capacities are refused because they are cast to int without a cap further down,
        // unlike the counts, which go through infoInt.
        if (!KIV_REPORT_MSG(capacity.max_count() <= uint32_t(INT32_MAX), "resourceCount >= 0")) return false;
    }

    const std::string& name = info->name();
    // A name that is too long does not fail the load; the shortened form is kept and a warning is
    // logged.
    if (!assignPlayerName(mName, name.data(), uint32_t(std::min<size_t>(name.size(), UINT32_MAX))))
        KIV_LOG_WARNING("PlayerInfo: WARNING: playerName length( %d ) > %d !\n", int(name.size()),
                        int(kNameCapacity));
    mCountNameSelected = info->count_name_selected();
    if (mName.empty()) mName.assignTruncated(localization::getString("PLAYER_DEF_NAME", "Nomad"));
    const bool own = mStarBase && mStarBase->getMode() == StarBase::modeOwn;
    // An own player whose name is still the prompt text of the input field is counted as having
    // chosen a name once, whatever the record says.
    if (own && std::strcmp(mName.c_str(), localization::getString("ENTER_YOUR_NAME_TEXTEDIT",
                                                                  "ENTER_YOUR_NAME_TEXTEDIT")) == 0)
        mCountNameSelected = 1;
    mExp = infoInt(info->exp());
    mRank = infoInt(info->rank());
    mTrophies = infoInt(info->trophies());
    mCrystals = infoInt(info->crystals());
    mIsTutorial = info->in_tutorial();
    for (const auto& resource : info->resources()) {
        const int type = resourceType(resource);
        // The capacity first equals the count, and the next loop replaces it where the record
        // gives one, so the two loops must keep this order. A count of 500 gives 500 of 500, or
        // 500 of 2000 once a capacity of 2000 follows.
        mResources[type] = mResourcesCapacity[type] = infoInt(resource.count());
    }
    for (const auto& capacity : info->resources_max_count())
        mResourcesCapacity[resourceType(capacity)] = int(capacity.max_count());
    mUnlocks.load(info);
    mLeague.load(info);
    // Optional parts are read only if present, so loading again with a shorter record keeps their
    // earlier values.
    if (info->has_duel_info()) mDuelInfo.load(&info->duel_info());
    if (info->has_detected_country_code()) setDetectedCountryCode(info->detected_country_code().c_str());
    if (info->has_selected_country_code()) setSelectedCountryCode(info->selected_country_code().c_str());
    mHasReceivedCrystalsForCorporationJoin = info->corporation_join_crystals_received();
    mAmountCrystalsForCorporationJoin = infoInt(info->corporation_join_crystals());
    if (info->has_force_unit_counter()) mForceUnitCounter = infoInt(info->force_unit_counter());
    if (own) chat::setDisplayName(mName.c_str());
    if (info->has_player_ratings()) {
        // Only the own player's rank publishes its gold nickname to the chat.
        if (own)
            mPlayerRank.loadOwn(&info->player_ratings());
        else
            mPlayerRank.load(&info->player_ratings());
        mGoldNick = mPlayerRank.rating().isNickGold();
    }
    if (info->has_event_points()) mEventPoints = info->event_points();
    if (info->has_remaining_event_points()) mRemainingEventPoints = info->remaining_event_points();
    // Set last, so the object does not count as valid before the record has been accepted and
    // read.
    mIsValid = true;
    return true;
}

// Gives -1 for a type out of range, which sets it apart from a player who has 0 of the resource.
int PlayerInfo::getResource(int resourceType) const {
    if (!KIV_REPORT_MSG(resourceType >= 0 && resourceType < numResourceTypes,
                        "resourceType < numResourceTypes"))
        return -1;
    return mResources[resourceType];
}

int PlayerInfo::getResourceCapacity(int resourceType) const {
    if (!KIV_REPORT_MSG(resourceType >= 0 && resourceType < numResourceTypes,
                        "resourceType < numResourceTypes"))
        return -1;
    return mResourcesCapacity[resourceType];
}

bool PlayerInfo::setPlayerName(const char* name, bool setToZero) {
    mSetNameToZero = setToZero;
    const bool can = mStarBase && mStarBase->canChange();
    if (!KIV_REPORT_MSG(can && name && *name, "can && playerName && *playerName")) return false;
    const bool wasPending = mNamePending;
    // Registered before the request goes out, so that an answer arriving during the call is not
    // missed. A second request while one is pending shares the existing registration.
    if (!mNamePending) event::registerListener(EVENT_PLAYER_NAME_RESULT, this);
    mNamePending = true;
    if (!profile::requestToSetupPlayerName(name, setToZero)) {
        // Undoes only what this call set up. If an earlier request is still waiting, its listener
        // has to stay to receive the answer.
        if (!wasPending) {
            event::unregisterListener(EVENT_PLAYER_NAME_RESULT, this);
            mNamePending = false;
        }
        return false;
    }
    return true;
}

void PlayerInfo::onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_PLAYER_NAME_RESULT) return;
    // One answer ends the wait, whatever it says, so the listener is removed before the data is
    // examined. An answer without data stops here, and the scripts are not called.
    if (mNamePending) event::unregisterListener(EVENT_PLAYER_NAME_RESULT, this);
    mNamePending = false;
    if (!data) return;
    const auto* result = static_cast<const PlayerNameResult*>(data);
    // Code 0 means the name was accepted; with another code the old name stays.
    if (result->code == 0) {
        PlayerName name;
        const char* text = result->name ? result->name : "";
        assignPlayerName(name, text, uint32_t(std::strlen(text)));
        _applyPlayerName(name);
        chat::setDisplayName(text);
    }
    // Called for success and failure alike, and last, so that a script asking for the name already
    // finds the new one.
    luaKiv::callLuaProc("GUICallbackCenter", "onPlayerNameSetup", int(result->code));
}

void PlayerInfo::_applyPlayerName(const PlayerName& name) {
    if (!KIV_REPORT_MSG(mStarBase && mStarBase->getMode() == StarBase::modeOwn,
                        "mStarBase && mStarBase->getMode() == StarBase::modeOwn"))
        return;
    mName = name;
    // Uses up one of the counted name choices: 3 becomes 2, or 0 if the request asked for zero. A
    // count of 0 stays 0 and does not go negative.
    if (mCountNameSelected > 0) mCountNameSelected = mSetNameToZero ? 0 : mCountNameSelected - 1;
    mSetNameToZero = false;
}

// The code is checked before anything happens, so a bad one neither changes the stored country nor
// sends an action. The chat reconnects only after the new country has been stored.
bool PlayerInfo::selectCountry(const char* countryCode) {
    if (!isTwoByteCode(countryCode)) return false;
    setSelectedCountryCode(countryCode);
    protocol::miscAction(protocol::maSetCountryCode, {protocol::Param("country_code", countryCode)});
    root::reconnectChat();
    return true;
}

void PlayerInfo::setDetectedCountryCode(const char* code) {
    storeCountryCode(mDetectedCountryCode, code);
}

void PlayerInfo::setSelectedCountryCode(const char* code) {
    storeCountryCode(mSelectedCountryCode, code);
}

// Pays once: the flag is set before the credit, so a repeated call, even from the credit's own
// handler, returns 0.
int PlayerInfo::receiveCrystalsForCorporationJoin() {
    if (!mStarBase || mHasReceivedCrystalsForCorporationJoin) return 0;
    mHasReceivedCrystalsForCorporationJoin = true;
    // The action goes first: the credit's handler may release the base, and this player with it.
    const int amount = mAmountCrystalsForCorporationJoin;
    protocol::miscAction(protocol::maCollectCorporationJoinReward,
                         {protocol::Param("crystals", int32_t(amount))});
    mStarBase->addCrystals(amount, "corporation join");
    // Returns the local copy, because the member may no longer exist after the credit.
    return amount;
}

// Takes only values from 0 up, and only for the player's own base; a refused call is reported and
// leaves the counter unchanged.
void PlayerInfo::setForceUnitCounter(int v) {
    if (!KIV_REPORT_MSG(v >= 0, "v >= 0")) return;
    if (!KIV_REPORT_MSG(mStarBase && mStarBase->getMode() == StarBase::modeOwn,
                        "mStarBase && mStarBase->getMode() == StarBase::modeOwn"))
        return;
    mForceUnitCounter = v;
}

} // namespace gameAPI
