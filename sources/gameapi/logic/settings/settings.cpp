/*
 * Applies an interface language to the localization module and passes a choice on through the
 * protocol. load and setLanguage both go through _applyLanguage; setLanguage then sends at once
 * or, before the base has started, registers the object as an event listener. The language is held
 * by the localization module, not here, so _sendLanguage reads whatever was applied last.
 */
#include "sources/gameapi/logic/settings/settings.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/resources/localization.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

#include <climits>

namespace gameAPI {

namespace {

bool validLanguage(int language) {
    return language >= 0 && language < Settings::numLanguages;
}

} // namespace

Settings::Settings(StarBase* starBase) : StarBaseModule(starBase) {
    KIV_REPORT(mStarBase);
}

Settings::~Settings() {
    event::unregisterListener(EVENT_GAME_START_LISTEN_INPUT, this);
}

int Settings::getLanguage() const {
    return localization::getLanguage();
}

bool Settings::_applyLanguage(int language) {
    if (!KIV_REPORT_MSG(validLanguage(language), "language < numLanguages")) return false;
    // Choosing the current language again succeeds without reloading strings; otherwise the
    // language is set first, so that the reload runs with the new one.
    if (language != localization::getLanguage()) {
        localization::setLanguage(language, true);
        localization::reloadStrings();
    }
    return true;
}

bool Settings::_sendLanguage() {
    return protocol::starBaseAction(protocol::sbaSetLocalisation,
                                    {{"localisation_type", int32_t(languageToProto(getLanguage()))}});
}

bool Settings::setLanguage(int language) {
    if (!_applyLanguage(language)) return false;
    if (mStarBase && mStarBase->isStarted())
        _sendLanguage();
    else if (getNumRegs() == 0) // a second choice before the start keeps the one registration
        event::registerListener(EVENT_GAME_START_LISTEN_INPUT, this);
    return true;
}

bool Settings::load(const game_logic::profile_data::ProfileData* info) {
    if (!KIV_REPORT(info)) return false;
    const game_logic::settings::Settings* record = info->has_settings() ? &info->settings() : nullptr;
    if (record && record->has_language()) {
        languageFromProto(int(record->language())); // reports a value outside the languages
        settings::Language language;
        // Uses _applyLanguage, not setLanguage, so the profile's own language is not sent back to
        // the server.
        if (settings::languageToApply(record, getLanguage(), &language)) _applyLanguage(language);
    } else if (validLanguage(getLanguage())) {
        // The profile has no language but the game does, so the present one is handled like a
        // player's choice.
        setLanguage(getLanguage());
    } else {
        KIV_LOG_INFO("no interface language chosen yet: the profile keeps none\n");
    }
    markLoaded();
    return true;
}

// Protocol values start at 1: 1 becomes 0, and 0 becomes -1, which is reported but still returned.
// INT_MIN is left alone because subtracting would overflow.
int Settings::languageFromProto(int value) {
    const int language = value > INT_MIN ? value - 1 : value;
    KIV_REPORT_MSG(validLanguage(language), "language < numLanguages");
    return language;
}

// The reverse step, so 0 becomes 1; INT_MAX is left alone because adding would overflow.
int Settings::languageToProto(int language) {
    KIV_REPORT_MSG(validLanguage(language), "language < numLanguages");
    return language < INT_MAX ? language + 1 : language;
}

} // namespace gameAPI
