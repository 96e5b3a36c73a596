/*
 * Turns protocol agreement types into game kinds and picks agreement titles and texts by language.
 * Both getters go through one template that walks the localized entries and returns a view into
 * the message, so the views hold only as long as the Gdpr message lives unchanged. The rest are
 * small stateless conversions.
 */
#include "sources/gameapi/protocol/rules/gdpr_rules.h"

#include "proto/news.pb.h"
#include "sources/gameapi/protocol/rules/localisations_rules.h"

namespace gameAPI {

namespace {

constexpr const char* kFileNames[numGdprKinds] = {"terms_of_service", "privacy_policy", "opting_out"};

template <class Entry, class Text>
std::string_view localized(const std::string& fallback,
                           const google::protobuf::RepeatedPtrField<Entry>& entries, int32_t language,
                           Text text) {
    const std::string* chosen = &fallback;
    for (const Entry& entry : entries) {
        int32_t entryLanguage = kLanguageCount;
        // Entries without a language or with an unknown name are skipped. The search goes on after
        // a match, so of two entries for one language the later wins; with no match the fallback
        // stays.
        if (!entry.has_localisation() || !languageFromName(entry.localisation(), &entryLanguage)) continue;
        // text must return a reference into the entry: a string returned by value would be a
        // temporary, whose address cannot be kept.
        if (entryLanguage == language) chosen = &text(entry);
    }
    return *chosen;
}

} // namespace

bool gdprKindFromWire(int32_t wire, GdprKind* out) {
    if (wire < 1 || wire > numGdprKinds) return false;
    if (out) *out = GdprKind(wire - 1);
    return true;
}

const char* gdprKindFileName(int32_t kind) {
    return kind >= 0 && kind < numGdprKinds ? kFileNames[kind] : "";
}

std::string_view gdprName(const game_logic::news::Gdpr& gdpr, int32_t language) {
    return localized(gdpr.name(), gdpr.localized_names(), language,
                     [](const game_logic::news::GdprName& e) -> const std::string& { return e.name(); });
}

std::string_view gdprText(const game_logic::news::Gdpr& gdpr, int32_t language) {
    return localized(gdpr.agreement_text(), gdpr.localized_agreement_texts(), language,
                     [](const game_logic::news::GdprAgreementText& e) -> const std::string& {
                         return e.agreement_text();
                     });
}

std::string gdprIdsText(std::span<const uint32_t> ids) {
    std::string text;
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(ids[i]);
    }
    return text;
}

bool gdprIsExpired(int64_t now, uint32_t acceptFinishTimestamp) {
    return now >= int64_t(acceptFinishTimestamp);
}

} // namespace gameAPI
