/*
 * Keeps a star base's tutorial themes in step between the profile record, the scripts and the
 * server. load() fills the theme list from the record that matches the base's mode and decides
 * whether the tutorial is active; the indices taken by the getters and setters are positions in
 * that list. A setter that changes a theme ends in sendThemeInfo(), which sends the whole theme
 * and not just the changed value. Names refused at load go into a second list, which both adding
 * and sending consult. The last methods pay resources into the base and send the tutorial's own
 * base actions.
 */
#include "sources/gameapi/logic/tutorial/tutorial.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/network/protocol/answer_door.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/tutorial_rules.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace gameAPI {

namespace {

// onEvent() looks each of these up by exact name and passes over those the base has no theme for,
// so an entry here does not require that the theme was loaded.
constexpr const char* kAttackThemes[] = {"TutorialAttack", "TutorialAttack2", "TutorialAttack3",
                                         "TutorialAttack4", "TutorialAttack5"};
// Counts the terminator: the test is strlen < 40, so 39 bytes is the longest text accepted.
constexpr size_t kStringValueMax = 40;

// A parameter name a Param can hold whole.
bool validName(const char* name) {
    // Lookups use this test too, so an overlong name is never found, instead of being compared in
    // a cut form.
    return name && *name && std::strlen(name) <= Tutorial::Param::Name::maxLength();
}

// The name for a new parameter; empty, and so refused by setThemeParam, when it cannot be held.
Tutorial::Param::Name paramName(const char* name) {
    return validName(name) ? Tutorial::Param::Name(name) : Tutorial::Param::Name();
}

// The parameter's value, or def, reported, when it stores fewer bytes than T.
template <class T> T paramValue(const Tutorial::Param* param, T def) {
    // A missing parameter is an ordinary case and gives def without a report; only a stored value
    // of the wrong size is logged.
    if (!param) return def;
    if (!param->holds<T>()) {
        KIV_LOG_ERROR("Tutorial theme param '%s' holds no value of %u bytes\n", param->getName(),
                      unsigned(sizeof(T)));
        KIV_REPORT_MSG(false, "!\"Data size invalid!\"");
        return def;
    }
    return param->getValue<T>();
}

} // namespace

Tutorial::Tutorial(StarBase* starBase) : StarBaseModule(starBase) {}

Tutorial::~Tutorial() {
    // Runs without asking whether load() registered anything, as an inactive tutorial never does.
    // The event was given this object's pointer, so the registration must not outlive it.
    event::unregisterListener(EVENT_ATTACK_STATUS_CHANGED, this);
}

// False means only that the profile or the base is missing. A profile without a tutorial record
// still ends as loaded, with no theme read and mActive left as it was.
bool Tutorial::load(const game_logic::profile_data::ProfileData* profile) {
    if (!KIV_REPORT_MSG(profile && mStarBase, "info && mStarBase")) return false;
    // The attack mode has its own record and its own attack count inside attack_mode_data. One
    // flag picks both, so that the themes and the count come from the same mode.
    const bool attackMode = mStarBase->getMode() == StarBase::modeAttack;
    const bool present =
        attackMode ? profile->attack_mode_data().has_tutorial_data() : profile->has_tutorial_data();
    // Tutorial attacks left: the configured count less those the player made, never below 0.
    const plist::Elem attack = config::get(config::getIndexByName("attack"));
    const int64_t made =
        attackMode ? profile->attack_mode_data().pvp_attack_count() : profile->pvp_attack_count();
    // The subtraction is done in 64 bits and clamped before the cast: 3 configured and 1 made
    // leaves 2, while 3 configured and 5 made gives -2 and so 0. This stands before the test of
    // present, so the count is set even when there is no tutorial record.
    mTutorialPvpCount =
        int(std::max<int64_t>(configInt(attack.getElement("tutorial_pvp_count"), 0) - made, 0));
    mTutorialPvpMaxWarPoints = configInt(attack.getElement("tutorial_pvp_max_war_points"), 0);
    if (!present) {
        KIV_LOG_INFO("didn't get tutorial in mode: '%s'!\n", StarBase::getModeName(mStarBase->getMode()));
    } else {
        const auto& record =
            attackMode ? profile->attack_mode_data().tutorial_data() : profile->tutorial_data();
        ActionArgRefusals refusedParams; // told of once for the load
        for (int i = 0; i < record.infos_size(); ++i) {
            // The number of themes kept is passed beside the position i because skipped records
            // advance i without adding to mThemes.
            if (!readsRecord(i, record.infos_size(), int(mThemes.size()), kMaxThemes, [](int rest) {
                    KIV_LOG_WARNING("load(): the tutorial keeps %d themes, %d further records passed over.\n",
                                    kMaxThemes, rest);
                }))
                break;
            const auto& descriptor = record.infos(i);
            // A theme goes back to the server under its name: one the client cannot hold is left out.
            if (!isThemeNameHeld(descriptor.name())) {
                // The log prints at most 31 bytes, since the name that reaches this branch may be
                // of any length.
                KIV_LOG_ERROR("load(): tutorial theme '%.31s' does not fit, skipped.\n",
                              descriptor.name().c_str());
                continue;
            }
            // A theme whose parameters passed their cap reached the parse without them: it is
            // never loaded, added again or sent, so the server keeps its own record whole.
            if (answer_door::refused(descriptor)) {
                // Nothing is cut here, because the name has already passed isThemeNameHeld().
                // isThemeRefused() compares whole names, so that check has to stay ahead of this
                // one.
                mRefusedThemes.emplace_back().assignTruncated(descriptor.name().c_str());
                continue;
            }
            // The reference stays valid to the end of this pass because nothing else is appended
            // to mThemes meanwhile.
            Theme& theme = mThemes.emplace_back();
            theme.name.assignTruncated(descriptor.name().c_str());
            theme.createdTime = descriptor.start_time();
            theme.changedTime = descriptor.update_time();
            // The steps arrive unsigned and are kept as an int. Capping first keeps the result
            // from turning negative: 3000000000 is stored as 2147483647.
            theme.stage = int(std::min<uint32_t>(themeCompleteSteps(descriptor.complete_steps()), INT_MAX));
            theme.completed = descriptor.is_complete();
            // The same refusedParams goes into the call for each theme, so its counts run over the
            // whole load. A refused parameter is dropped alone and its theme stays.
            for (const Param& param : readThemeParams(descriptor, &refusedParams))
                if (!param.isRefused()) theme.params.push_back(param);
        }
        if (refusedParams.count())
            KIV_LOG_WARNING("load(): %d tutorial theme parameter(s) left out, %d of a name that does not fit "
                            "(%d characters at most), %d of a text too long (%d bytes at most), first '%s'\n",
                            refusedParams.count(), refusedParams.names, int(kActionParamNameMax),
                            refusedParams.texts, int(kActionParamTextMax), refusedParams.firstName.c_str());
        if (!mRefusedThemes.empty())
            KIV_LOG_WARNING(
                "load(): %d tutorial theme(s) refused, their parameters past the cap, first '%s'\n",
                int(mRefusedThemes.size()), mRefusedThemes.front().c_str());
        // Decided from the whole record and not from mThemes, so a theme skipped above does not by
        // itself change the answer.
        mActive = isTutorialRunning(record);
    }
    // The count of registrations keeps a repeated load from registering this listener twice.
    if (mActive && getNumRegs() == 0) event::registerListener(EVENT_ATTACK_STATUS_CHANGED, this);
    markLoaded();
    return true;
}

// The event's data is ignored: the attack's status is read from the base, which is asked for its
// attack only in attack mode.
void Tutorial::onEvent(uint8_t eventId, void*) {
    if (eventId != EVENT_ATTACK_STATUS_CHANGED || !mStarBase || mStarBase->getMode() != StarBase::modeAttack)
        return;
    if (mStarBase->getAttackInfo()->getStatus() != AttackInfo::sFinishing) return;
    for (const char* name : kAttackThemes) {
        const int index = getThemeIndex(name);
        // The completed flag is tested so that a repeated finishing event sends nothing again.
        // With only "TutorialAttack2" present and open, one message goes out for the five names.
        if (index >= 0 && !mThemes[size_t(index)].completed) setThemeComplete(index, true);
    }
}

// Does not look for duplicates, refused names or the cap; addNewTheme() does that before calling.
// The returned pointer leads into mThemes, so adding another theme may invalidate it.
Tutorial::Theme* Tutorial::addTheme(const char* name) {
    if (!name || !isThemeNameHeld(name)) return nullptr;
    Theme& theme = mThemes.emplace_back();
    theme.name.assignTruncated(name);
    theme.createdTime = GSProtocol::getServerTimeCurrent();
    theme.changedTime = theme.createdTime;
    theme.stage = 1;
    return &theme;
}

// The index getters below all come through here, so a bad index is reported once in this place and
// they turn the null into a neutral value.
const Tutorial::Theme* Tutorial::getTheme(int index) const {
    if (!KIV_REPORT_MSG(index >= 0 && index < int(mThemes.size()), "Invalid tutorial theme index!"))
        return nullptr;
    return &mThemes[size_t(index)];
}

Tutorial::Theme* Tutorial::theme(int index) {
    // Lets the setters share the range check of getTheme(). The cast is allowed because this
    // method is not const, and so mThemes is not const either.
    return const_cast<Theme*>(getTheme(index));
}

// Answers -1 without a report, which makes it fit for asking whether a theme exists. Passing that
// -1 on to an index getter does report.
int Tutorial::getThemeIndex(const char* name) const {
    if (!validName(name)) return -1;
    for (size_t i = 0; i < mThemes.size(); ++i)
        if (std::strcmp(mThemes[i].name.c_str(), name) == 0) return int(i);
    return -1;
}

// The text belongs to the stored theme, so it should not be kept across a call that adds one.
const char* Tutorial::getThemeName(int index) const {
    const Theme* found = getTheme(index);
    return found ? found->name.c_str() : "";
}

int Tutorial::getThemeCompleteSteps(int index) const {
    const Theme* found = getTheme(index);
    return found ? found->stage : 0;
}

bool Tutorial::isThemeComplete(int index) const {
    const Theme* found = getTheme(index);
    return found && found->completed;
}

int64_t Tutorial::getThemeStartTime(int index) const {
    const Theme* found = getTheme(index);
    return found ? found->createdTime : 0;
}

// The time read at load or set by addTheme(); the setters here leave it unchanged.
int64_t Tutorial::getThemeUpdateTime(int index) const {
    const Theme* found = getTheme(index);
    return found ? found->changedTime : 0;
}

// Null stands alike for a bad index, a name that cannot be held and a parameter that is not there;
// the typed getters answer all three with the caller's default. The pointer leads into the theme's
// vector and does not outlast a newly added parameter.
const Tutorial::Param* Tutorial::findParam(int index, const char* name) const {
    const Theme* found = getTheme(index);
    if (!found || !validName(name)) return nullptr;
    for (const Param& param : found->params)
        if (std::strcmp(param.getName(), name) == 0) return &param;
    return nullptr;
}

bool Tutorial::getThemeParamBool(int index, const char* name, bool def) const {
    return paramValue(findParam(index, name), def);
}

// paramValue() takes its type from the default, so the cast makes the read as wide as the int32_t
// that setThemeParamInt() stores.
int Tutorial::getThemeParamInt(int index, const char* name, int def) const {
    return paramValue(findParam(index, name), int32_t(def));
}

float Tutorial::getThemeParamFloat(int index, const char* name, float def) const {
    return paramValue(findParam(index, name), def);
}

// When nothing is found the caller's own def pointer comes back, so a null def gives null.
const char* Tutorial::getThemeParamString(int index, const char* name, const char* def) const {
    const Param* param = findParam(index, name);
    return param ? param->getString() : def;
}

int Tutorial::addNewTheme(const char* name) {
    if (!KIV_REPORT(name && *name)) return -1;
    // Asked separately because a refused theme is not in mThemes, and the lookup by index below
    // would take its name for a free one.
    if (isThemeRefused(name)) {
        KIV_LOG_ERROR("Fail to add new tutorial theme with name '%s', the answer's theme was refused!\n",
                      name);
        return -1;
    }
    if (getThemeIndex(name) >= 0) {
        KIV_LOG_ERROR("Fail to add new tutorial theme with name '%s', its already exists!\n", name);
        KIV_REPORT_MSG(false, "Theme already exists!");
        return -1;
    }
    // As many themes as a load keeps: one past them would not come back with the next answer, and
    // each name added is looked up among all the others.
    if (getNumThemes() >= kMaxThemes) {
        KIV_LOG_ERROR("Fail to add new tutorial theme with name '%s', the tutorial holds %d themes!\n", name,
                      kMaxThemes);
        return -1;
    }
    // A name the client cannot hold whole would be reported under another name.
    if (!KIV_REPORT_MSG(addTheme(name), "Invalid tutorial theme name!")) return -1;
    // addTheme() appends, so the new theme is the last one.
    const int index = getNumThemes() - 1;
    sendThemeInfo(index);
    return index;
}

// True means that the index was valid, not that a message was sent: setting the value already held
// sends nothing.
bool Tutorial::setThemeComplete(int index, bool complete) {
    Theme* found = theme(index);
    if (!found) return false;
    if (found->completed != complete) {
        found->completed = complete;
        sendThemeInfo(index);
    }
    return true;
}

bool Tutorial::setThemeCompleteSteps(int index, int numSteps) {
    Theme* found = theme(index);
    if (!found) return false;
    // Only reports, without returning. A negative count is still not stored, because stage is
    // never below 0 and the comparison that follows asks for more.
    KIV_REPORT(numSteps >= 0);
    // Steps only go up: at stage 3, a call with 2 changes and sends nothing yet returns true,
    // while a call with 5 stores and sends 5.
    if (numSteps > found->stage) {
        found->stage = numSteps;
        sendThemeInfo(index);
    }
    return true;
}

// The search goes by name but value is what gets stored, so value must carry the same name; the
// typed setters build it from the name they pass. Unlike the two setters above, this one sends
// even when the value is the same as before.
bool Tutorial::setThemeParam(int index, const char* name, const Param& value) {
    Theme* found = theme(index);
    if (!found) return false;
    if (!KIV_REPORT_MSG(validName(name), "Invalid tutorial theme param name!")) return false;
    auto param = std::find_if(found->params.begin(), found->params.end(),
                              [name](const Param& p) { return std::strcmp(p.getName(), name) == 0; });
    if (param == found->params.end())
        found->params.push_back(value);
    else
        *param = value;
    sendThemeInfo(index);
    return true;
}

bool Tutorial::setThemeParamBool(int index, const char* name, bool value) {
    return setThemeParam(index, name, Param(paramName(name), value));
}

bool Tutorial::setThemeParamInt(int index, const char* name, int value) {
    return setThemeParam(index, name, Param(paramName(name), int32_t(value)));
}

bool Tutorial::setThemeParamFloat(int index, const char* name, float value) {
    return setThemeParam(index, name, Param(paramName(name), value));
}

bool Tutorial::setThemeParamString(int index, const char* name, const char* value) {
    // An empty text is refused as well as a null or overlong one, so a string parameter cannot be
    // cleared this way.
    if (!KIV_REPORT_MSG(value && *value && std::strlen(value) < kStringValueMax, "Invalid string value!"))
        return false;
    return setThemeParam(index, name, Param(paramName(name), value));
}

void Tutorial::sendThemeInfo(int index) {
    const Theme* found = getTheme(index);
    if (!found || !mStarBase || isThemeRefused(found->name.c_str())) return;
    std::vector<Param> params;
    // Three fixed fields precede the theme's own parameters, so a theme with 2 parameters is sent
    // as 5 entries.
    params.reserve(3 + found->params.size());
    params.emplace_back(Param::Name("tutorial_name"), found->name.c_str());
    params.emplace_back(Param::Name("is_complete"), found->completed);
    params.emplace_back(Param::Name("complete_steps"), int32_t(found->stage));
    params.insert(params.end(), found->params.begin(), found->params.end());
    // The content is the same in both modes; the mode only decides which action carries it.
    if (mStarBase->getMode() == StarBase::modeAttack)
        protocol::tutorialAttackAction(protocol::taaSetTutorialInfo, params.data(), int(params.size()));
    else
        protocol::starBaseActionArray(protocol::sbaSetTutorialInfo, params.data(), int(params.size()));
}

// The name goes straight to strcmp and so must not be null; both callers in this file make sure of
// that.
bool Tutorial::isThemeRefused(const char* name) const {
    return std::any_of(mRefusedThemes.begin(), mRefusedThemes.end(), [name](const SimpleString<32>& refused) {
        return std::strcmp(refused.c_str(), name) == 0;
    });
}

const char* Tutorial::getInfo_getReferenceMissionName(int index) {
    // One buffer serves all calls, so the text holds only until the next call. Index 0, the only
    // one in range while the count is 1, gives "tutorial01".
    static char buffer[16];
    if (!KIV_REPORT(index >= 0 && index < getInfo_getReferenceNumMissions())) return "";
    std::snprintf(buffer, sizeof(buffer), "tutorial%02d", index + 1);
    return buffer;
}

// Whether the base takes every amount of 1 or more, so that none is added unless all are: crystals
// up to the int range, titan and energy into a storage with room.
static bool tutorialTakesAll(StarBase* base, int crystals, int titan, int energy) {
    // With nothing to pay the answer is yes before the base is asked anything, so a base that
    // cannot change does not fail an empty request.
    if (crystals < 1 && titan < 1 && energy < 1) return true;
    if (base->getMode() == StarBase::modeDeveloper) return true; // it takes anything
    if (!base->canChange()) return false;
    // Added in 64 bits, as the int sum could overflow: 2147483000 held plus 1000 is 2147484000,
    // above 2147483647, and is refused.
    if (crystals >= 1 && int64_t(base->getCrystals()) + crystals > INT_MAX) return false;
    // One free unit is enough whatever the amount: 500 titan with room for 1 passes.
    if (titan >= 1 && base->getFreeSpaceForResource(resources::rtTitan) < 1) return false;
    return energy < 1 || base->getFreeSpaceForResource(resources::rtEnergy) >= 1;
}

// Zero and negative amounts count as nothing to pay. When no amount is positive the result is true
// and no message is sent.
bool Tutorial::addNecessaryResources(int crystals, int titan, int energy) {
    KIV_REPORT_MSG(mActive, "tutorialIsActive");
    if (!mStarBase || !mActive || !tutorialTakesAll(mStarBase, crystals, titan, energy)) return false;
    // A payout's handler may release the base: nothing more is paid or sent then.
    const BaseObject::Watch watch(nullptr);
    if (crystals >= 1 && !mStarBase->creditCrystals(crystals, "tutorial add necessary resources"))
        return false;
    // The watch has to be asked first in each condition: the short circuit then keeps mStarBase
    // from being touched once it has been released.
    if (!watch.holds() || (titan >= 1 && !mStarBase->creditResource(0, titan))) return false;
    if (!watch.holds() || (energy >= 1 && !mStarBase->creditResource(1, energy))) return false;
    if (!watch.holds()) return false;
    if (crystals <= 0 && titan <= 0 && energy <= 0) return true;
    // One message covers the whole payout and carries the amounts asked for, not amounts read back
    // from the storages.
    protocol::starBaseAction(
        protocol::sbaTutorialAddNecessaryResources,
        {{"crystals", int32_t(crystals)}, {"titan", int32_t(titan)}, {"energy", int32_t(energy)}});
    return true;
}

void Tutorial::tutorialRemoveBuilding(int uid) {
    protocol::starBaseAction(protocol::sbaRemoveBuilding, {{"objUID", int32_t(uid)}});
}

// Clearing mActive makes addNecessaryResources() refuse from here on. The attack listener stays
// registered until the destructor.
void Tutorial::setTutorialComplete() {
    if (!mStarBase || mStarBase->getMode() != StarBase::modeOwn) return;
    protocol::starBaseAction(protocol::sbaSetTutorialComplete);
    mActive = false;
}

// Static, so one hook serves all Tutorial objects.
static seams::Slot<void (*)()> sResetHook({"gameAPI::Tutorial::setResetHook", seams::kProgram, seams::kStart,
                                           "the offline mode (offline_mode::init)"});

void Tutorial::setResetHook(void (*hook)()) {
    sResetHook = hook;
}

void Tutorial::resetBaseToDefault() {
    // Called ahead of the mode test, so the hook runs even when there is no base or the base is
    // not the player's own.
    if (sResetHook) sResetHook();
    if (!mStarBase || mStarBase->getMode() != StarBase::modeOwn) return;
    protocol::starBaseAction(protocol::sbaSetHqLevel);
}

} // namespace gameAPI
