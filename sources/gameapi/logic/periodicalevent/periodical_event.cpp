/*
 * Fills the event from the profile and handles the automatic attacks on the event's own base. What
 * load takes depends on the base's mode: an own base reads the event message, while an attacked
 * base only gets the finish time remembered from the last own load. That time and the first-launch
 * flag live outside the objects, so the own profile has to be loaded first for an attack to know
 * when the event ends. After loadAutoAttackInfo has announced a next attack, doManualAutoAttack
 * can pay its bonus early.
 */
#include "sources/gameapi/logic/periodicalevent/periodical_event.h"

#include "native/core/assert.h"
#include "native/core/object_handles.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/resources/localization.h"
#include "proto/periodic_event.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/playerrewards/player_reward.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/modules_rules.h"
#include "sources/gameapi/protocol/rules/periodic_event_rules.h"

#include <algorithm>

namespace gameAPI {

namespace {

// Outlive the star bases: the own base's finish time for attacks, the session's first launch.
int64_t gRememberedFinishTimestamp = 0;
bool gFirstLaunchBySession = false;

} // namespace

PeriodicalEvent::~PeriodicalEvent() {
    luaKiv::detachObject(this); // every script handle of the event goes dead
    // The flag set while loading the ordinary own base lasts through the visit to the event base
    // and falls when that base's event goes. The base is read here, so it must still be alive when
    // its event is destroyed.
    if (mStarBase && mStarBase->isEventOwnMode()) gFirstLaunchBySession = false;
}

bool PeriodicalEvent::getIsFirstLaunchBySession() {
    return gFirstLaunchBySession;
}

void PeriodicalEvent::resetSession() {
    gRememberedFinishTimestamp = 0;
    gFirstLaunchBySession = false;
}

void PeriodicalEvent::load(const game_logic::profile_data::ProfileData* profile) {
    if (!KIV_REPORT_MSG(profile, "profileData") || !mStarBase) return;
    // Marked before the mode is looked at, so a base in another mode counts as loaded too, with
    // its fields at their defaults.
    markLoaded();
    if (mStarBase->getMode() == StarBase::modeAttack) {
        mFinishTimestamp = gRememberedFinishTimestamp;
        return;
    }
    if (mStarBase->getMode() != StarBase::modeOwn) return;
    if (profile->has_periodic_event()) {
        const game_logic::periodic_event::PeriodicEvent& event = profile->periodic_event();
        mPreviewTimestamp = event.preview_timestamp();
        mStartTimestamp = event.start_timestamp();
        mFinishTimestamp = event.finish_timestamp();
        // Kept for later attacks, whose bases take their finish time from here and not from their
        // own profile.
        gRememberedFinishTimestamp = mFinishTimestamp;
        mNeedSignAboutEvent = event.need_sign_about_event();
        // The event base leaves these values alone. On the ordinary base, the show flag and the
        // first-launch flag are set only by the load that begins a new session.
        if (!mStarBase->isEventOwnMode()) {
            if (mStarBase->isNewSession()) {
                mNeedShowEvent = isEventShown(event, GSProtocol::getServerTimeCurrent());
                gFirstLaunchBySession = true;
            }
            if (event.has_event_hq_level()) mEventHQLevel = rewards::clampCount(event.event_hq_level());
            if (event.has_need_show_event_finished())
                mNeedShowEventFinished = event.need_show_event_finished();
        }
        mConversionRate = eventConversionRate(event.conversion_rate());
        if (event.has_reward_type()) mRewardType = event.reward_type();
        artifacts::ArtifactType artifact = artifacts::numTypes;
        // The conversion writes to a local, so an unknown artifact type leaves the member's
        // default untouched.
        if (event.has_artifact_type() && artifacts::artifactTypeFromWire(event.artifact_type(), &artifact))
            mArtifactType = artifact;
        if (event.has_hero_clone_type()) mHeroCloneType = Hero::typeFromProto(event.hero_clone_type());
        if (event.has_artifact_level()) mArtifactLevel = rewards::clampCount(event.artifact_level());
        if (event.has_module_info()) {
            // The results of the two conversions are not tested, so both locals start at the count
            // values, which name no real type or tier.
            modules::ModuleType type = modules::numTypes;
            modules::ModuleTier tier = modules::numTiers;
            modules::moduleTypeFromWire(event.module_info().module_type(), &type);
            modules::tierFromWire(event.module_info().tier(), &tier);
            mModuleType = type;
            mModuleTier = tier;
            mModuleLevel = rewards::clampCount(event.module_info().level());
        }
        // The texts are picked for the language in use now; after a change of language they stay
        // as they are until the next load.
        const int language = localization::getLanguage();
        mEventName = std::string(eventTitle(event, language));
        mEventDesc = std::string(eventMessage(event, language));
    }
    // Stands outside the block above, so the attack info is read even when the profile carries no
    // event message.
    if (mStarBase->isEventOwnMode() && profile->has_event_attack_info())
        loadAutoAttackInfo(profile->event_attack_info());
}

// Reads the last attack only if the message has a state, and the next attack in any case.
void PeriodicalEvent::loadAutoAttackInfo(const game_logic::periodic_event::EventAttackInfo& info) {
    EventAutoAttackInfo& a = mAutoAttack;
    a.valid = true;
    a.hasLastAttack = info.has_state();
    if (a.hasLastAttack) {
        a.gain = info.state() == game_logic::periodic_event::EVENT_ATTACK_GAINED;
        a.attackerName = std::string(autoAttackAttackerName(info, false));
        for (const auto& resource : info.resources()) {
            const int type = resources::typeFromProto(resource.type());
            // The type becomes an array index below, so entries of an unknown kind are dropped and
            // the rest still count. If a type appears twice, the later entry wins.
            if (type < 0 || type >= resources::numResourceTypes) continue;
            a.resources[type] = autoAttackResourceAmount(info, resource.count());
        }
    }
    a.nextAttackerName = std::string(autoAttackAttackerName(info, true));
    a.nextAttackBonus = rewards::clampCount(info.next_attack_bonus());
    a.nextAttackDelay = info.next_attack_delay();
    a.nextAttackTimestamp = info.next_attack_timestamp();
    // The three checks are evaluated one by one, so that each bad value is reported; joined in a
    // single condition, the first failure would hide the others.
    const bool bonus = KIV_REPORT_MSG(a.nextAttackBonus > 0, "nextAttackBonus > 0");
    const bool delay = KIV_REPORT_MSG(a.nextAttackDelay > 0, "nextAttackDelay > 0");
    const bool time = KIV_REPORT_MSG(a.nextAttackTimestamp > 0, "nextAttackTimestamp > 0");
    if (bonus && delay && time) a.advanceNextAttack();
    a.hasNextAttack = hasNextAutoAttackInfo(info, GSProtocol::getServerTimeCurrent());
}

// A negative type quietly gives 0, while one past the end gives 0 and a report.
int64_t PeriodicalEvent::getEventAutoAttackResource(int resourceType) const {
    if (resourceType < 0) return 0;
    if (!KIV_REPORT_MSG(resourceType < resources::numResourceTypes,
                        "resourcesType < resources::numResourceTypes"))
        return 0;
    return mAutoAttack.resources[resourceType];
}

// Forgets only the last attack. The next attack's name, bonus and time stay, so doManualAutoAttack
// remains possible.
void PeriodicalEvent::clearEventAutoAttackInfo() {
    mAutoAttack.hasLastAttack = false;
    mAutoAttack.attackerName.clear();
    mAutoAttack.gain = false;
    std::fill(std::begin(mAutoAttack.resources), std::end(mAutoAttack.resources), 0);
}

void PeriodicalEvent::doManualAutoAttack() {
    if (!hasEventAutoNextAttackInfo() || !mStarBase) return;
    // Queued before the payouts: a payout's handler may release the base, which sends what is
    // queued; nothing more is paid then.
    protocol::starBaseAction(protocol::sbaDoAutoattack);
    const BaseObject::Watch watch(nullptr);
    for (int type : {resources::rtTitan, resources::rtEnergy, resources::rtAntimatter}) {
        // The capacity is raised to at least 0 because it is cast to unsigned below, where -1
        // would become 4294967295 and inflate the bonus.
        const int capacity = std::max(mStarBase->getResourceCapacity(type), 0);
        const int amount =
            rewards::clampCount(autoAttackBonus(uint32_t(capacity), uint32_t(mAutoAttack.nextAttackBonus)));
        mStarBase->creditResource(type, amount);
        // The base may be gone after the credit, and this event with it, so no member may be
        // touched before this test.
        if (!watch.holds()) return;
    }
    mAutoAttack.advanceNextAttack();
}

// Calls sendActions itself, whereas doManualAutoAttack only queues its action.
void PeriodicalEvent::onShowFinishWindow() {
    protocol::starBaseAction(protocol::sbaShowFinishWindowSee);
    protocol::sendActions(false);
}

} // namespace gameAPI
