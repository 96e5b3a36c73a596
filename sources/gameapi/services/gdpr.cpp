/*
 * Keeps the legal agreements a player has to accept, together with the acceptance state and the
 * player's email. init reads stored agreements from files, loadFromProfile decides whether the
 * server's list must be downloaded, and applyList replaces the held list and saves it. accept
 * marks the agreements in memory at once and sends their ids; the answer either saves that state
 * or rolls it back. Three request handles tell onEvent which answer has arrived and also serve as
 * busy flags. The getters and setters at the end serve the Lua scripts.
 */
#include "sources/gameapi/services/gdpr.h"

#include "native/common/account_new.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/lua/binding.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_door.h"
#include "native/resources/localization.h"
#include "proto/gs_protocol.pb.h"
#include "proto/news.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/gdpr_rules.h"

#include <algorithm>
#include <cstring>

namespace gdpr {
namespace {

// Replaced as a whole by loadFiles and applyList. Several getters hand out pointers into it, which
// stay valid only until the list or the string is changed.
std::vector<Agreement> gAgreements;
// Set from the profile, cleared when an acceptance is sent and set again if that acceptance fails.
bool gNeedAccept = false;
uint32_t gFinishTimestamp = 0;
std::string gEmail;
// Says that the player has seen the agreements since init; it is not written to a file and is
// separate from the player_see flag of each agreement.
bool gPlayerSee = false;
GSProtocol::Request* gRequestHandle = nullptr;
GSProtocol::Request* gEmailHandle = nullptr;
GSProtocol::Request* gAcceptHandle = nullptr;
// What the agreements held before the acceptance in flight: restored when it fails.
struct AcceptBefore {
    int accept_timestamp;
    bool player_see;
};
// Entry i belongs to gAgreements[i]; filled by accept and emptied when its answer is handled.
std::vector<AcceptBefore> gBeforeAccept;
bool gRegistered = false;

// init and shutdown both walk this array, so an event added here is registered and unregistered
// alike.
constexpr uint8_t kEvents[] = {EVENT_GS_REQUEST_FINISHED, EVENT_ACCOUNT_SERVICE_STATE_CHANGED};
// The agreements one list may hold: a version of each kind for each language the game shows. Each
// is written to its kind's file, so the rest of a list is refused.
constexpr size_t kMaxAgreements = size_t(numAgreementTypes) * size_t(kNumLanguages);

bool checkKind(int kind) {
    return KIV_REPORT_MSG(kind >= 0 && kind < numAgreementTypes,
                          "agreementType < AgreementType::numAgreementTypes");
}

Agreement* firstOfKind(int kind) {
    if (!checkKind(kind)) return nullptr;
    for (Agreement& agreement : gAgreements)
        if (agreement.type == kind) return &agreement;
    return nullptr;
}

int currentLanguage() {
    const int language = localization::getLanguage();
    // An index outside the language range falls back to 0, which keeps the lookups in names and
    // texts within bounds.
    return language >= 0 && language < kNumLanguages ? language : 0;
}

int64_t serverNow() {
    return GSProtocol::getServerTimeCurrent();
}

bool isExpired() {
    return gameAPI::gdprIsExpired(serverNow(), gFinishTimestamp);
}

// Both the id and the player must match: agreement 7 stored for player "A" does not count for
// player "B", so after an account change the list is fetched again.
bool heldFor(uint32_t id, const std::string& playerId) {
    return std::any_of(gAgreements.begin(), gAgreements.end(),
                       [&](const Agreement& a) { return uint32_t(a.id) == id && a.player_uid == playerId; });
}

// Yields at most one agreement per kind, in kind order, because there is one file name for each
// kind. A missing or unreadable file is passed over and the others still load.
void loadFiles() {
    gAgreements.clear();
    for (int kind = 0; kind < numAgreementTypes; ++kind) {
        const char* name = gameAPI::gdprKindFileName(kind);
        if (!file::isExists(file::stDocuments, name)) continue;
        uint32_t size = 0;
        void* data = file::readData(file::stDocuments, name, file::Reader::Document, &size);
        if (!data) continue;
        Agreement agreement;
        if (agreementFromFile(data, size, &agreement))
            gAgreements.push_back(std::move(agreement));
        else
            KIV_LOG_WARNING("Agreement file '%s' is skipped: no agreement of a known kind\n", name);
        // The buffer belongs to this function and is freed whether or not it could be parsed.
        kiv_free(data);
    }
}

void applyList(const game_logic::news::GdprList& list) {
    // Replaces the finish time that came with the profile.
    gFinishTimestamp = list.accept_finish_timestamp();
    const int shown = int(list.showed_timestamp());
    const std::string uid = account_new::getAccountId().c_str();
    gAgreements.clear();
    for (int i = 0; i < list.gdprs_size(); ++i) {
        // Passes the number of agreements kept so far, so records skipped for an unknown type are
        // not part of that count.
        if (!readsRecord(i, list.gdprs_size(), int(gAgreements.size()), int(kMaxAgreements), [](int) {
                KIV_LOG_WARNING("Agreements past %zu in one list are refused\n", kMaxAgreements);
            }))
            break;
        const game_logic::news::Gdpr& gdpr = list.gdprs(i);
        gameAPI::GdprKind kind;
        if (!gameAPI::gdprKindFromWire(int32_t(gdpr.agreement_type()), &kind)) {
            KIV_LOG_WARNING("Agreement %u of unknown type %d is skipped\n", gdpr.gdpr_id(),
                            int(gdpr.agreement_type()));
            continue;
        }
        Agreement agreement;
        agreement.type = kind;
        agreement.id = int(gdpr.gdpr_id());
        agreement.showed_timestamp = shown;
        agreement.effective_timestamp = int(gdpr.effective_timestamp());
        agreement.version = gdpr.version();
        agreement.player_uid = uid;
        // Texts for every language are stored, so a language change needs no new download.
        for (int language = 0; language < kNumLanguages; ++language) {
            agreement.names[language] = gameAPI::gdprName(gdpr, language);
            agreement.texts[language] = gameAPI::gdprText(gdpr, language);
        }
        gAgreements.push_back(std::move(agreement));
    }
    save();
}

// An acceptance the server did not complete: nothing is accepted, acceptance is needed again.
void undoAccept() {
    for (size_t i = 0; i < gAgreements.size() && i < gBeforeAccept.size(); ++i) {
        gAgreements[i].accept_timestamp = gBeforeAccept[i].accept_timestamp;
        gAgreements[i].player_see = gBeforeAccept[i].player_see;
    }
    gBeforeAccept.clear();
    gNeedAccept = true;
}

void onAccepted(const GSProtocol::Response& response) {
    gAcceptHandle = nullptr;
    if (response.status == sCompleted) {
        gBeforeAccept.clear();
        // The acceptance times were already set in memory by accept; they are written here, after
        // the server has confirmed them.
        save();
        return;
    }
    KIV_LOG_INFO("Agreements acceptance failed: %s (%s)\n", response.errorName, response.errorMessage);
    undoAccept();
}

} // namespace

// Returns an empty vector on failure, which save treats as an error. The plist tree is released
// once it has been serialised, and the serialised bytes are copied before their buffer is freed.
std::vector<uint8_t> agreementToFile(const Agreement& agreement) {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    if (!root) return {};
    plist::Elem doc(root);
    doc.addInt("id", agreement.id);
    doc.addInt("type", agreement.type);
    doc.addInt("showed_timestamp", agreement.showed_timestamp);
    doc.addInt("effective_timestamp", agreement.effective_timestamp);
    doc.addInt("accept_timestamp", agreement.accept_timestamp);
    doc.addString("version", agreement.version.c_str());
    doc.addString("player_uid", agreement.player_uid.c_str());
    doc.addBool("player_see", agreement.player_see);
    plist::Elem localizations = doc.addArray("localizations");
    // An entry's position in the array is its language index, so one is written for every
    // language, even with empty strings; leaving one out would shift all later languages.
    for (int language = 0; language < kNumLanguages; ++language) {
        plist::Elem entry = localizations.addDict(nullptr);
        entry.addString("name", agreement.names[language].c_str());
        entry.addString("text", agreement.texts[language].c_str());
    }
    uint32_t size = 0;
    void* bytes = plist::save(root, true, &size);
    plist::Element::release(root);
    if (!bytes) return {};
    std::vector<uint8_t> out(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + size);
    kiv_free(bytes);
    return out;
}

// Fills a local agreement first and moves it to out only on success, so a rejected file leaves the
// caller's object unchanged.
bool agreementFromFile(const void* data, uint32_t size, Agreement* out) {
    if (!data || !out || !plist::isPlist(data, size)) return false;
    plist::Element* root = plist::load(data, size);
    plist::Elem doc(root);
    bool ok = root && doc.getType() == plist::tDict;
    if (ok) {
        Agreement agreement;
        agreement.type = doc.getElement("type").getInt(0);
        // The kind later selects a file name and is compared in lookups, so a value outside the
        // known kinds rejects the whole file.
        ok = agreement.type >= 0 && agreement.type < numAgreementTypes;
        agreement.id = doc.getElement("id").getInt(0);
        agreement.showed_timestamp = doc.getElement("showed_timestamp").getInt(0);
        agreement.effective_timestamp = doc.getElement("effective_timestamp").getInt(0);
        agreement.accept_timestamp = doc.getElement("accept_timestamp").getInt(0);
        agreement.version = doc.getElement("version").getString("");
        agreement.player_uid = doc.getElement("player_uid").getString("");
        agreement.player_see = doc.getElement("player_see").getBool(false);
        plist::Elem localizations = doc.getElement("localizations");
        // Anything other than an array counts as no entries. A file with 3 entries fills languages
        // 0 to 2 and leaves the rest as constructed; entries past kNumLanguages are ignored.
        const uint32_t count = localizations.getType() == plist::tArray ? localizations.getNumElems() : 0;
        for (uint32_t i = 0; i < count && i < uint32_t(kNumLanguages); ++i) {
            plist::Elem entry = localizations.getElementAt(i);
            agreement.names[i] = entry.getElement("name").getString("");
            agreement.texts[i] = entry.getElement("text").getString("");
        }
        if (ok) *out = std::move(agreement);
    }
    plist::Element::release(root);
    return ok;
}

// May run again without a shutdown: the flags are reset and the files read anew, but the callbacks
// are registered once. gEmail is left as it is.
void init() {
    gPlayerSee = false;
    gNeedAccept = false;
    gFinishTimestamp = 0;
    loadFiles();
    if (!gRegistered)
        for (uint8_t id : kEvents)
            event::registerCallback(id, &onEvent);
    gRegistered = true;
}

void shutdown() {
    gAgreements.clear();
    // With the handles forgotten, an answer to an earlier request matches nothing after a later
    // init.
    gRequestHandle = nullptr;
    gEmailHandle = nullptr;
    gAcceptHandle = nullptr;
    gBeforeAccept.clear();
    gEmail.clear();
    if (gRegistered)
        for (uint8_t id : kEvents)
            event::unregisterCallback(id, &onEvent);
    gRegistered = false;
}

// Expects init to have loaded the files, as the profile's versions are compared with what is held.
// A profile without an email keeps the known one.
void loadFromProfile(const game_logic::profile_data::ProfileData& profile) {
    if (profile.has_player_email()) gEmail = profile.player_email();
    gNeedAccept = profile.gdpr_required();
    gFinishTimestamp = profile.gdpr_finish_time();
    if (!gNeedAccept || gRequestHandle) return;
    // An empty version list or an empty store forces a download, and so does a single version not
    // held for this player: with versions 4 and 5 in the profile and only 4 held, the whole list
    // is fetched.
    bool download = profile.gdpr_agreement_versions_size() == 0 || gAgreements.empty();
    for (uint32_t id : profile.gdpr_agreement_versions())
        if (!heldFor(id, profile.player_id())) download = true;
    if (!download) return;
    gRequestHandle = GSProtocol::makeRequest("proto_gs_api/gdpr/get_gdpr_agreements",
                                             static_cast<const gs_protocol::KeyValues*>(nullptr),
                                             GSProtocol::getDefaultQueue());
    KIV_REPORT_MSG(gRequestHandle, "gRequestHandle != 0");
}

void onEvent(uint8_t eventId, void* data) {
    if (eventId == EVENT_ACCOUNT_SERVICE_STATE_CHANGED) {
        // For this event the pointer itself carries the service number, so it must be decoded here
        // and never reach the cast to Response below.
        const int service = int(reinterpret_cast<intptr_t>(data));
        if ((service == account_new::svGameCenter || service == account_new::svFacebook) &&
            account_new::getServiceState(service) == account_new::ssConnected && gEmail.empty()) {
            // Reached only while no email is known, so an address from the profile or the scripts
            // is not replaced by that of a connected service.
            const char* email = account_new::getServiceEmail(service);
            if (email && *email) setEmail(email);
        }
        return;
    }
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    if (eventId != EVENT_GS_REQUEST_FINISHED || !response || !response->request) return;
    if (response->request == gRequestHandle) {
        // Must be cleared for hasAgreements to report the new list, and on failure it lets the
        // next profile load ask again.
        gRequestHandle = nullptr;
        if (response->status != sCompleted) {
            KIV_LOG_INFO("Agreements request failed: %s (%s)\n", response->errorName, response->errorMessage);
            return;
        }
        if (!loadList(response->data, response->dataSize))
            KIV_LOG_INFO("Agreements answer could not be read\n");
    } else if (response->request == gEmailHandle) {
        gEmailHandle = nullptr;
        // setEmail stored the address before the server confirmed it; forgetting it lets the same
        // address pass the equality check and be sent again.
        if (response->status != sCompleted) gEmail.clear();
    } else if (response->request == gAcceptHandle) {
        onAccepted(*response);
    }
}

// Parses into a local list, so an unreadable answer leaves the held agreements and their files
// untouched.
bool loadList(const void* data, uint32_t size) {
    game_logic::news::GdprList list;
    if (!data || !answer_door::parse(list, data, size)) return false;
    applyList(list);
    return true;
}

bool save() {
    bool ok = true;
    for (const Agreement& agreement : gAgreements) {
        const char* name = gameAPI::gdprKindFileName(agreement.type);
        if (!*name) {
            KIV_LOG_WARNING("Agreement %d of kind %d has no file\n", agreement.id, agreement.type);
            continue;
        }
        const std::vector<uint8_t> bytes = agreementToFile(agreement);
        // Failing to serialise ends the save at once, unlike a failed write, which lets the
        // remaining agreements go on.
        if (!KIV_REPORT_MSG(!bytes.empty(), "data")) return false;
        // The write comes before "&& ok" so that an earlier failure cannot skip it: if the first
        // of three writes fails, the other two are still made and the result is false.
        ok = file::writeData(file::stDocuments, name, file::Reader::Document, bytes.data(),
                             uint32_t(bytes.size()), true, false) &&
             ok;
    }
    return ok;
}

// False during a download even if an older list is held, so the player is not asked to accept
// agreements about to be replaced.
bool hasAgreements() {
    return !gAgreements.empty() && !gRequestHandle;
}
bool needAcceptAgreements() {
    return gNeedAccept && hasAgreements();
}
// After setPlayerSee the agreements stay hidden until the finish time has passed: with a finish
// time of 1000 they are hidden at 1000 and asked for again at 1001, if acceptance is still needed.
bool needShowToPlayer() {
    if (gPlayerSee && int64_t(gFinishTimestamp) >= serverNow()) return false;
    return needAcceptAgreements();
}
void setPlayerSee() {
    gPlayerSee = true;
}

void accept() {
    if (gAgreements.empty() || gRequestHandle || gAcceptHandle) return;
    // One time is sent for the whole set; applyList gives every agreement of a list the same
    // value.
    const int shown = gAgreements.front().showed_timestamp;
    const int64_t now = serverNow();
    std::vector<uint32_t> ids;
    gBeforeAccept.clear();
    for (Agreement& agreement : gAgreements) {
        ids.push_back(uint32_t(agreement.id));
        // The old values are recorded before the two assignments below overwrite them; undoAccept
        // has no other source for them.
        gBeforeAccept.push_back({agreement.accept_timestamp, agreement.player_see});
        agreement.accept_timestamp = int(now);
        agreement.player_see = true;
    }
    gs_protocol::KeyValues args;
    args.addString("gdpr_ids", gameAPI::gdprIdsText(ids).c_str());
    args.addString("showed_datetime", std::to_string(shown).c_str());
    args.addValue("is_expired", isExpired());
    gAcceptHandle = GSProtocol::makeRequest("proto_gs_api/gdpr/accepted_gdpr_agreements", &args,
                                            GSProtocol::getDefaultQueue());
    // Has to come before the handle check: undoAccept raises the flag again when no request could
    // be made, and clearing it afterwards would lose the need to accept.
    gNeedAccept = false;
    if (!KIV_REPORT_MSG(gAcceptHandle, "handle != 0")) undoAccept();
}

void agreementsView() {
    // The view is reported only while acceptance is still due.
    if (!needAcceptAgreements()) return;
    gameAPI::protocol::starBaseAction(gameAPI::protocol::sbaAgreementsView,
                                      {gameAPI::protocol::Param("is_expired", isExpired())});
}

int getAcceptTimestamp() {
    return gAgreements.empty() ? 0 : gAgreements.front().accept_timestamp;
}
// Null when no address is known. The pointer refers to gEmail itself, so it must not be kept
// across a change of the address.
const char* getEmail() {
    return gEmail.empty() ? nullptr : gEmail.c_str();
}

// True means that the request was sent, not that the server accepted the address. An unchanged
// address or a request still in flight gives false, and null is treated as an empty address.
bool setEmail(const char* email) {
    const std::string address = email ? email : "";
    if (address == gEmail || gEmailHandle) return false;
    gs_protocol::KeyValues args;
    args.addString("email", address.c_str());
    gEmailHandle =
        GSProtocol::makeRequest("proto_gs_api/gdpr/set_player_email", &args, GSProtocol::getDefaultQueue());
    if (!KIV_REPORT_MSG(gEmailHandle, "gEmailHandle != 0")) return false;
    gEmail = address;
    return true;
}

uint32_t getFinishTimestamp() {
    return gFinishTimestamp;
}

bool getAgreementSee(int kind) {
    const Agreement* agreement = firstOfKind(kind);
    return agreement && agreement->player_see;
}
void setAgreementSee(int kind) {
    if (!checkKind(kind)) return;
    for (Agreement& agreement : gAgreements)
        if (agreement.type == kind && !agreement.player_see) {
            agreement.player_see = true;
            save();
            return;
        }
}
// Gives the text in the game's current language, or null for an invalid kind or one that is not
// held.
const char* getAgreementText(int kind) {
    const Agreement* agreement = firstOfKind(kind);
    return agreement ? agreement->texts[currentLanguage()].c_str() : nullptr;
}
const char* getAgreementName(int kind) {
    const Agreement* agreement = firstOfKind(kind);
    return agreement ? agreement->names[currentLanguage()].c_str() : nullptr;
}
const char* getAgreementVersion(int kind) {
    const Agreement* agreement = firstOfKind(kind);
    return agreement ? agreement->version.c_str() : nullptr;
}
int getAgreementEffectiveTimestamp(int kind) {
    const Agreement* agreement = firstOfKind(kind);
    return agreement ? agreement->effective_timestamp : 0;
}

// Refers to the live list, so its contents change with the next load or acceptance.
const std::vector<Agreement>& getAgreements() {
    return gAgreements;
}
bool isAcceptActive() {
    return gAcceptHandle != nullptr;
}
bool isRequestActive() {
    return gRequestHandle != nullptr;
}
bool isEmailActive() {
    return gEmailHandle != nullptr;
}

} // namespace gdpr

namespace {

using luaKiv::EnumEntry;
// The values come from the C++ enum, so the kinds scripts pass are the same numbers that
// firstOfKind compares with an agreement's type.
constexpr EnumEntry kAgreementTypes[] = {
    {"gdpr", "TERMS_OF_SERVICE", gdpr::TERMS_OF_SERVICE},
    {"gdpr", "PRIVACY_POLICY", gdpr::PRIVACY_POLICY},
    {"gdpr", "OPTING_OUT", gdpr::OPTING_OUT},
};

} // namespace

KIV_LUA_ENUMS(kAgreementTypes);
KIV_LUA_FUNCTION(gdpr_accept, &gdpr::accept);
KIV_LUA_FUNCTION(gdpr_agreementsView, &gdpr::agreementsView);
KIV_LUA_FUNCTION(gdpr_getAcceptTimestamp, &gdpr::getAcceptTimestamp);
KIV_LUA_FUNCTION(gdpr_getAgreementSee, &gdpr::getAgreementSee);
KIV_LUA_FUNCTION(gdpr_getAgreementText, &gdpr::getAgreementText);
KIV_LUA_FUNCTION(gdpr_getEmail, &gdpr::getEmail);
KIV_LUA_FUNCTION(gdpr_getFinishTimestamp, &gdpr::getFinishTimestamp);
KIV_LUA_FUNCTION(gdpr_hasAgreements, &gdpr::hasAgreements);
KIV_LUA_FUNCTION(gdpr_needAcceptAgreements, &gdpr::needAcceptAgreements);
KIV_LUA_FUNCTION(gdpr_needShowToPlayer, &gdpr::needShowToPlayer);
KIV_LUA_FUNCTION(gdpr_setAgreementSee, &gdpr::setAgreementSee);
KIV_LUA_FUNCTION(gdpr_setEmail, &gdpr::setEmail);
KIV_LUA_FUNCTION(gdpr_setPlayerSee, &gdpr::setPlayerSee);
