// The corporation war of the current star base: the war state, rating and start requests, the
// corporations at war with their logos and damage, reward chests, the last results, the destroy
// percentage of each enemy base and the base chosen for attack. A few flags are class-wide and
// outlive the star base.
#pragma once

#include "native/core/event.h"
#include "native/core/plist/elem.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstdint>

namespace game_logic::profile_data {
class ProfileData;
}
namespace GSProtocol {
struct Request;
}

namespace gameAPI {

class CorporateWars : public StarBaseModule, public event::Listener {
public:
    enum Status {
        FAIL_RESULTS = -1,
        NO_ACTIVE = 0,
        QUALIFICATION,
        WAITING,
        WAR,
        WAITING_RESULTS,
        STATUS_NUM
    };
    static constexpr int BASE_COUNT = 10;
    static constexpr int kMaxCorporations = 4;
    static constexpr int kMaxChests = 10;
    static constexpr int kMaxLastResults = 3;

    struct LogoInfo {
        int32_t bg = 0, fg = 0, shape = 0;
        SimpleString<128> bgColor, fgColor, shapeColor;
    };
    struct Corporation {
        SimpleString<128> id, name;
        LogoInfo logo;
        int64_t totalDamage = 0;
        int32_t membersCount = 0;
    };
    struct WarBase {
        int32_t destroyPercent = 0;
        bool selected = false;
    };
    struct Chest {
        int32_t type = 0;
        int32_t count = 0;
    };

    explicit CorporateWars(StarBase* starBase);
    ~CorporateWars() override;

    void load(const game_logic::profile_data::ProfileData* profile);
    void onEvent(uint8_t eventId, void* data) override;

    // Requests: each refused while one of its kind is in flight.
    void requestStartWar();
    void requestWarRating(const char* corporationId);
    void requestWarStatus(); // only with a corporation id

    int getStatus() const { return mStatus; }
    bool canJoinWar() const { return mCanJoinWar; }
    int getCantJoinTimer() const; // seconds until joining is allowed; 0 while it is
    int64_t getFinishTime() const { return mFinishTime; }
    int64_t getWaitingTime() const { return mWaitingTime; }
    int corporationsCount() const { return mCorporationsCount; }
    // Index -1 reads the failed qualification's corporation; others outside the list give null / 0.
    const char* getCorporationId(int index) const;
    const char* getCorporationName(int index) const;
    LogoInfo* getLogo(int index);
    int64_t totalDamage(int index) const;
    int getMembersCount() const; // of the player's own corporation, 0 when not at war
    const char* playerCorporationId() const { return mPlayerCorporationId.c_str(); }
    const char* getPlayerRole() const;
    int getLastWarResultsCount() const { return mLastWarResultsCount; }
    int getLastWarResult(int index) const;
    int rewardsCount() const { return mChestsCount; }
    int chestType(int index) const;
    int chestCount(int index) const;
    int getDestroyPercent(int index) const; // 0 outside 0 to 9
    void selectBaseForAttack(int index);    // 0 to 9; others change nothing
    int selectedBase() const { return mSelectedBase; }
    int32_t getSelectedBase() const { return mSelectedBase; }
    void setSelectedBase(int32_t base) { selectBaseForAttack(base); }
    bool isWar_2_Disabled() const { return mWar2Disabled; }
    void setPlayerCorporationId(const char* id) { mPlayerCorporationId.assignTruncated(id); }
    void setPlayerRole(const char* role) { mPlayerRole.assignTruncated(role); }

    // Class-wide flags.
    static bool needTutorial() { return !msTutorialOpened; }
    static bool isQualificationFail() { return msQualificationFail; }
    static void qualificationFail(plist::Elem info); // the own corporation's failed qualification
    static void resetQualificationFail() { msQualificationFail = false; }
    static void showInHUD() { msNeedShowInHUD = true; }
    static bool needShowInHUD(); // true once after showInHUD
    // The current attack target came from the corporation war request.
    static void setCorpWarAttack(bool warAttack) { msCorpWarAttack = warAttack; }
    static bool isCorpWarAttack() { return msCorpWarAttack; }
    static void resetClassState(); // tests: the state of a fresh program

private:
    const Corporation* corporationAt(int index) const;
    void onStateAnswer(const void* data, uint32_t size);

    SimpleString<128> mPlayerCorporationId;
    SimpleString<128> mPlayerRole;
    Corporation mCorporations[kMaxCorporations];
    int mCorporationsCount = 0;
    int32_t mStatus = STATUS_NUM;
    int32_t mLastWarResults[kMaxLastResults] = {};
    int mLastWarResultsCount = 0;
    protocol::HeldRequest mStartWarHandle;
    protocol::HeldRequest mRatingHandle;
    protocol::HeldRequest mStatusHandle;
    WarBase mBases[BASE_COUNT];
    int32_t mSelectedBase = -1;
    int64_t mFinishTime = 0; // the server's uint32 values, past 2^31 too
    int64_t mWaitingTime = 0;
    Chest mChests[kMaxChests];
    int mChestsCount = 0;
    bool mWar2Disabled = false;
    bool mCanJoinWar = true;
    int64_t mCantJoinTime = 0;

    static inline bool msQualificationFail = false;
    static Corporation msQualification;
    static inline int msInstances = 0; // the shared record's logo is lent to scripts while any live
    static inline bool msCorpWarAttack = false;
    static inline bool msNeedShowInHUD = false;
    static inline bool msTutorialOpened = true;
};

} // namespace gameAPI
