// Periodic event: its texts in the player's language, when it is offered, its conversion rate,
// and the auto-attack figures.
#pragma once

#include <cstdint>
#include <string_view>

namespace game_logic::periodic_event {
class PeriodicEvent;
class EventAttackInfo;
} // namespace game_logic::periodic_event

namespace gameAPI {

// The event's name and description: the default text, replaced by the first entry in the
// language (later matches are ignored). A text ends at its first zero byte.
std::string_view eventTitle(const game_logic::periodic_event::PeriodicEvent& event, int32_t language);
std::string_view eventMessage(const game_logic::periodic_event::PeriodicEvent& event, int32_t language);
// Offered while the server time lies strictly between the preview and the finish.
bool isEventShown(const game_logic::periodic_event::PeriodicEvent& event, int64_t serverNow);
// The integer part of the conversion rate; 0 (logged) for a rate that is not finite or does not
// fit 32 bits.
int32_t eventConversionRate(float rate);

// When the next auto-attack falls: the timestamp plus the delay, only when bonus, delay and
// timestamp are all positive. False otherwise.
bool nextAutoAttackTime(const game_logic::periodic_event::EventAttackInfo& info, int64_t* out);
// Next-attack information is reported only while that moment lies after now.
bool hasNextAutoAttackInfo(const game_logic::periodic_event::EventAttackInfo& info, int64_t serverNow);
// The bonus an attack triggered by hand adds: bonusPercent of amount, to the nearest unit.
uint64_t autoAttackBonus(uint32_t amount, uint32_t bonusPercent);
// The signed amount of a reported attack's resource entry: gained is positive, lost negative;
// 0 when no attack is reported.
int64_t autoAttackResourceAmount(const game_logic::periodic_event::EventAttackInfo& info, uint32_t count);
// The attacker of the reported attack (first name) or of the next one (second name; a single
// name serves for both); "" when there are none.
std::string_view autoAttackAttackerName(const game_logic::periodic_event::EventAttackInfo& info, bool next);

} // namespace gameAPI
