/*
 * Moves the player to another account with a key, through two server requests and a delayed
 * switch. The scripts start each step through the Lua bindings at the end, and onEvent matches
 * each finished request to its stored handle and passes the outcome to the own base's handler. A
 * confirmed id travels from perform_migration through a queued caller into gPendingAccountId, then
 * through the restart into applyPendingAccountId, which binds it. Answers arrive only between init
 * and shutdown, and an installed restarter has to take the pending id itself.
 */
#include "sources/gameapi/services/account_migration.h"

#include "native/common/account_new.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "native/core/vary.h"
#include "native/lua/binding.h"
#include "native/network/chat/chat.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/services/own_base.h"

#include <cstring>
#include <string>

namespace gameAPI {
namespace accMigration {
namespace {

constexpr const char* kKeyRequestPath = "proto_gs_api/credentials/init/generate_account_token";
constexpr const char* kKeyCheckPath = "proto_gs_api/credentials/init/find_account_by_token";

GSProtocol::Request* gRequestMigrationKeyHandle = nullptr;
GSProtocol::Request* gValidateMigrationKeyHandle = nullptr;
// Carries the new id across the restart: written just before the profile goes down and taken once
// it is up again.
AccountId gPendingAccountId;
bool gRegistered = false;
seams::Slot<GameRestarter> gRestarter({"gameAPI::accMigration::setGameRestarter", seams::kProgram,
                                       seams::kStart, "the root's profile module"});
seams::Slot<void (*)()> gAccountReplaced({"gameAPI::accMigration::setAccountReplacedHook", seams::kProgram,
                                          seams::kStart, "the offline mode (offline_mode::init)"});

// Checked before an id is copied into the fixed-size AccountId. The limit is inclusive, so an id
// of exactly maxLength() characters is accepted, while null is refused.
bool fitsAccountId(const char* id) {
    return id && std::strlen(id) <= AccountId::maxLength();
}

// The switch, run once from the root update queue.
class DeferredSetAccountIdCaller : public Vary {
public:
    explicit DeferredSetAccountIdCaller(const char* accountId) : mAccountId(accountId) {}
    bool update(float) override {
        chat::disconnect();
        // Has to be stored before the restart below, because restartGame() ends by taking it; set
        // later, the game would come back under the old account.
        gPendingAccountId = mAccountId;
        if (gRestarter)
            gRestarter();
        else
            restartGame();
        return false;
    }
    // Frees the object itself, so instances must come from new and must not be touched after this
    // call.
    void destroy() override { delete this; }

private:
    AccountId mAccountId;
};

void onKeyAnswer(const GSProtocol::Response& response) {
    // Cleared before the handler runs, so a script that asks for a new key from inside the handler
    // does not have its fresh handle wiped afterwards.
    gRequestMigrationKeyHandle = nullptr;
    if (response.status != sCompleted) {
        // A failure uses the same handler as a success: the text "Error" stands in the token's
        // place, with a ttl of 0.
        services::callOwnBaseHandler("onSecretKeyObtained", "Error", 0);
        return;
    }
    // The whole token: a cut key would never be found again.
    const std::string token = response.info.getElement("token").getString("");
    const int ttl = response.info.getElement("ttl").getInt(0);
    services::callOwnBaseHandler("onSecretKeyObtained", token.c_str(), ttl);
}

void onKeyCheckAnswer(const GSProtocol::Response& response) {
    gValidateMigrationKeyHandle = nullptr;
    if (response.status != sCompleted) {
        services::callOwnBaseHandler("onSecretKeyInvalidated", "statusFailed");
        return;
    }
    const StarBase* base = profile::getStarBase();
    if (!base) return;
    // A completed request may still report an unknown key; a missing "exists" counts as false.
    // Scripts tell the two cases apart by the reason: "wrongKey" here, "statusFailed" when the
    // request failed or the id does not fit.
    if (!response.info.getElement("exists").getBool(false)) {
        services::callOwnBaseHandler("onSecretKeyInvalidated", "wrongKey");
        return;
    }
    const char* accountId = response.info.getElement("account_id").getString("");
    if (!fitsAccountId(accountId)) {
        KIV_LOG_ERROR("Found account id of %u characters does not fit (max %u)\n",
                      unsigned(std::strlen(accountId)), unsigned(AccountId::maxLength()));
        services::callOwnBaseHandler("onSecretKeyInvalidated", "statusFailed");
        return;
    }
    // Validation changes nothing yet: the scripts get the found id and both levels of progress,
    // and the switch waits for perform_migration.
    services::callOwnBaseHandler("onSecretKeyValidated", accountId,
                                 response.info.getElement("new_level").getInt(0), base->getRank());
}

} // namespace

void init() {
    if (gRegistered) return;
    event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    gRegistered = true;
}

void shutdown() {
    if (!gRegistered) return;
    event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    gRegistered = false;
}

bool obtainKey() {
    if (!profile::getStarBase()) return false;
    gRequestMigrationKeyHandle =
        protocol::makeRequest(kKeyRequestPath, nullptr, GSProtocol::getDefaultQueue());
    KIV_REPORT_MSG(gRequestMigrationKeyHandle, "gRequestMigrationKeyHandle != 0");
    return true;
}

// A null key is sent as an empty token, so the outcome still comes back through onKeyCheckAnswer.
void checkKeyOnServer(const char* key) {
    gs_protocol::KeyValues args;
    args.addString("token", key ? key : "");
    gValidateMigrationKeyHandle = protocol::makeRequest(kKeyCheckPath, &args, GSProtocol::getDefaultQueue());
    KIV_REPORT_MSG(gValidateMigrationKeyHandle, "gValidateMigrationKeyHandle != 0");
}

void perform_migration(const char* accountId) {
    if (!fitsAccountId(accountId)) {
        KIV_LOG_ERROR("Account migration refused: the account id does not fit\n");
        return;
    }
    KIV_LOG_INFO("Account migration confirmed '%s'\n", accountId);
    auto* caller = new DeferredSetAccountIdCaller(accountId);
    // Once added, the caller belongs to the queue; if the queue refuses it, it is still owned here
    // and must be deleted.
    if (!vary::add(caller, profile::kRootVaryQueue)) delete caller;
}

bool takePendingAccountId(AccountId& out) {
    out = gPendingAccountId;
    gPendingAccountId = "";
    return !out.empty();
}

void onEvent(uint8_t eventId, void* data) {
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    // A null request is rejected first, since an idle handle is null as well and would otherwise
    // match it.
    if (eventId != EVENT_GS_REQUEST_FINISHED || !response || !response->request) return;
    if (response->request == gRequestMigrationKeyHandle)
        onKeyAnswer(*response);
    else if (response->request == gValidateMigrationKeyHandle)
        onKeyCheckAnswer(*response);
}

void setGameRestarter(GameRestarter restarter) {
    gRestarter = restarter;
}

void setAccountReplacedHook(void (*hook)()) {
    gAccountReplaced = hook;
}

void restartGame() {
    profile::shutdown();
    profile::init();
    applyPendingAccountId();
}

// Example: with "A" bound and "B" pending, "A" becomes the source account, the hook runs, then "B"
// is bound. With "A" pending as well, the source and the hook are skipped and only changeAccountId
// runs. With no account bound, no source is set but the hook still runs.
bool applyPendingAccountId() {
    AccountId id;
    if (!takePendingAccountId(id)) return false;
    // The next own-base request names the account the migration left.
    const std::string current = account_new::getAccountId().c_str();
    if (!current.empty() && current != id.c_str()) profile::setSourceAccountId(current.c_str());
    // Called while the old account is still bound, so the hook can finish work belonging to it.
    if (current != id.c_str() && gAccountReplaced) gAccountReplaced();
    account_new::changeAccountId(id.c_str());
    return true;
}

bool isKeyRequestActive() {
    return gRequestMigrationKeyHandle != nullptr;
}
bool isKeyCheckActive() {
    return gValidateMigrationKeyHandle != nullptr;
}

} // namespace accMigration
} // namespace gameAPI

KIV_LUA_FUNCTION(accMigration_obtainKey, &gameAPI::accMigration::obtainKey);
KIV_LUA_FUNCTION(accMigration_checkKeyOnServer, &gameAPI::accMigration::checkKeyOnServer);
KIV_LUA_FUNCTION(accMigration_perform, &gameAPI::accMigration::perform_migration);
