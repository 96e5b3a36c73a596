#include "sources/gameapi/logic/tutorial/tutorial.h"

#include "native/common/config.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/protocol/rules/tutorial_rules.h"

namespace gameAPI {

Tutorial::Tutorial(StarBase* starBase) : StarBaseModule(starBase) {}

Tutorial::~Tutorial() {
    event::unregisterListener(EVENT_ATTACK_STATUS_CHANGED, this);
}

void Tutorial::load(const game_logic::profile_data::ProfileData* profile) {
    mActive = profile && profile->has_tutorial_data() && !profile->tutorial_data().tutorial_complete();
    const plist::Elem attack = config::get(config::getIndexByName("attack"));
    mTutorialPvpCount = configInt(attack.getElement("tutorial_pvp_count"), 0);
    mTutorialPvpMaxWarPoints = configInt(attack.getElement("tutorial_pvp_max_war_points"), 0);
    if (mActive && getNumRegs() == 0) event::registerListener(EVENT_ATTACK_STATUS_CHANGED, this);
    markLoaded();
}

Tutorial::Theme* Tutorial::addTheme(const char* name) {
    if (!name || !isThemeNameHeld(name)) return nullptr;
    Theme& theme = mThemes.emplace_back();
    theme.name.assignTruncated(name);
    theme.createdTime = GSProtocol::getServerTimeCurrent();
    theme.changedTime = theme.createdTime;
    theme.stage = 1;
    return &theme;
}

const Tutorial::Theme* Tutorial::getTheme(int index) const {
    if (index < 0 || index >= int(mThemes.size())) return nullptr;
    return &mThemes[size_t(index)];
}

} // namespace gameAPI
