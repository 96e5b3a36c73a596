#include "sources/gameapi/protocol/rules/periodic_event_rules.h"

#include "native/core/log.h"
#include "proto/periodic_event.pb.h"
#include "sources/gameapi/protocol/rules/localisations_rules.h"

#include <cmath>

namespace gameAPI {

namespace {

using namespace game_logic::periodic_event;

std::string_view untilZero(const std::string& text) {
    const size_t end = text.find('\0');
    return std::string_view(text).substr(0, end);
}

template <class Entry>
std::string_view firstLocalized(const std::string& fallback,
                                const google::protobuf::RepeatedPtrField<Entry>& entries, int32_t language) {
    for (const Entry& entry : entries) {
        int32_t entryLanguage = kLanguageCount;
        if (entry.has_language() && languageFromName(entry.language(), &entryLanguage) &&
            entryLanguage == language)
            return untilZero(entry.text());
    }
    return untilZero(fallback);
}

} // namespace

std::string_view eventTitle(const PeriodicEvent& event, int32_t language) {
    return firstLocalized(event.default_title().text(), event.titles(), language);
}

std::string_view eventMessage(const PeriodicEvent& event, int32_t language) {
    return firstLocalized(event.default_message().text(), event.messages(), language);
}

bool isEventShown(const PeriodicEvent& event, int64_t serverNow) {
    return int64_t(event.preview_timestamp()) < serverNow && serverNow < int64_t(event.finish_timestamp());
}

int32_t eventConversionRate(float rate) {
    // Converting a value outside int32_t is undefined: check before truncating.
    if (!std::isfinite(rate) || rate <= -2147483648.0f || rate >= 2147483648.0f) {
        KIV_LOG_ERROR("Event conversion rate %f is out of range\n", double(rate));
        return 0;
    }
    return int32_t(rate);
}

bool nextAutoAttackTime(const EventAttackInfo& info, int64_t* out) {
    if (info.next_attack_bonus() == 0 || info.next_attack_delay() == 0 || info.next_attack_timestamp() == 0)
        return false;
    if (out) *out = int64_t(info.next_attack_timestamp()) + int64_t(info.next_attack_delay());
    return true;
}

bool hasNextAutoAttackInfo(const EventAttackInfo& info, int64_t serverNow) {
    int64_t next = 0;
    return nextAutoAttackTime(info, &next) && next > serverNow;
}

uint64_t autoAttackBonus(uint32_t amount, uint32_t bonusPercent) {
    // Whole units in 64 bits: the product of two 32-bit numbers always fits.
    return (uint64_t(amount) * bonusPercent + 50) / 100;
}

int64_t autoAttackResourceAmount(const EventAttackInfo& info, uint32_t count) {
    if (!info.has_state()) return 0;
    return info.state() == EVENT_ATTACK_LOST ? -int64_t(count) : int64_t(count);
}

std::string_view autoAttackAttackerName(const EventAttackInfo& info, bool next) {
    if (info.attacker_names_size() == 0) return {};
    if (next && info.attacker_names_size() > 1) return info.attacker_names(1);
    return info.attacker_names(0);
}

} // namespace gameAPI
