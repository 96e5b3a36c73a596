// GDPR agreements: the client's kinds, texts per language and the values echoed on acceptance.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace game_logic::news {
class Gdpr;
} // namespace game_logic::news

namespace gameAPI {

enum GdprKind : int32_t {
    gkTermsOfService = 0,
    gkPrivacyPolicy = 1,
    gkOptingOut = 2,
    numGdprKinds = 3,
};

// The client's kind of a protocol agreement type (type − 1, types 1 to 3); false for any other.
bool gdprKindFromWire(int32_t wire, GdprKind* out);
// The name of the file that stores an agreement of the kind; "" outside the kinds.
const char* gdprKindFileName(int32_t kind);
// Title and text in a language: the defaults, replaced by the last entry naming that language.
std::string_view gdprName(const game_logic::news::Gdpr& gdpr, int32_t language);
std::string_view gdprText(const game_logic::news::Gdpr& gdpr, int32_t language);
// The identifiers in decimal, separated by commas without spaces ("7,12").
std::string gdprIdsText(std::span<const uint32_t> ids);
// Viewing or accepting at or after the end of the acceptance period is expired.
bool gdprIsExpired(int64_t now, uint32_t acceptFinishTimestamp);

} // namespace gameAPI
