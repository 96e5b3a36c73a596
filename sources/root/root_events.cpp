/*
 * Turns platform and game events into reactions of the root: error messages, chat reconnects, the
 * second stage of the start, sound reloads and support mails. onEvent receives the ids listed in
 * kEvents and hands each to its handler. A server error is classified by errorReaction, shown by
 * showErrorMessage, and its close action usually restarts the game. Reactions that take two
 * events, such as disconnecting the chat and connecting it again, are linked by the flags below,
 * so the order in which these are set and cleared matters.
 */
#include "sources/root/root_events.h"

#include "native/common/account_new.h"
#include "native/common/config.h"
#include "native/common/purchase_queue.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/game/gamesound/gamesound.h"
#include "native/game/gamesound/gamesoundgroup.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "native/graphics/render.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "native/network/chat/chat.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/resources/localization.h"
#include "native/tools/profiler.h"
#include "native/tools/tools.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/ads/video_ads.h"
#include "native/common/game_center.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/root/home_info.h"
#include "sources/root/restart_checker.h"
#include "sources/root/root.h"
#include "sources/root/root_start.h"

#include <string>

namespace root {
namespace {

constexpr int kStartAttempts = 3; // "request_attempt_failed" funnel events per process
constexpr const char* kSupportAddress = "support@orlq.example";

// Admits one error message at a time. It is cleared when the box closes and also when the game
// side restarts.
bool gErrorMessageShown = false;
// What the close of the open message does; null when closing needs no more than clearing the flag.
CloseAction gCloseAction = nullptr;
// A copy, because the address is used only when the box closes, after the handling of the response
// has ended.
SimpleString<256> gUpdateUrl;
int gAttemptsLeft = kStartAttempts;
// Set from the request to disconnect until the disconnect event. It tells a wanted disconnect,
// which is followed by a new connection, from other ones.
bool gChatReconnectPending = false;
// Set when the application goes to the background under an advertisement; the next activation
// connects the chat once and clears it.
bool gChatReconnectOnActivate = false;
bool gStarted = false; // the initial loading is complete
bool gPurchaseCollectPending = true;

constexpr uint8_t kEventMemoryWarning = 6;
constexpr uint8_t kEventChatDisconnected = 112;
constexpr uint8_t kEventScreenSizeChanged = 20;
// Subscribing and unsubscribing both walk this table, so an id added here is registered and
// removed together. It also needs a case in onEvent, or it is ignored.
const uint8_t kEvents[] = {EVENT_INITIAL_LOADING_COMPLETE,
                           EVENT_APP_ACTIVATED,
                           EVENT_APP_ENTERED_BACKGROUND,
                           kEventMemoryWarning,
                           EVENT_OUT_OF_MEMORY,
                           EVENT_GAME_SERVER_ERROR,
                           EVENT_ACCOUNT_SERVICE_STATE_CHANGED,
                           kEventScreenSizeChanged,
                           kEventChatDisconnected,
                           EVENT_GS_REQUEST_RETRY,
                           EVENT_ACCOUNT_ID_CHANGED,
                           EVENT_INPUT,
                           EVENT_FRAME_END,
                           EVENT_CONFIGS_UPDATED,
                           EVENT_GAME_START_LISTEN_INPUT};

const char* text(const char* key) {
    return localization::getString(key, "");
}

void trackStart(const char* label, const char* value = "") {
    platform::trackEvent("start_game", "orl_start", label, value);
}

// The action is taken out and the state cleared before it runs. An action that opens another
// message is then not refused by the old flag, and the close action it stores is not wiped
// afterwards.
void onErrorMessageClosed() {
    gErrorMessageShown = false;
    CloseAction action = gCloseAction;
    gCloseAction = nullptr;
    if (action) action();
}

// Closing the update message opens the address without restarting the game, so the game side taken
// down for the message stays down.
void openUpdateUrl() {
    gErrorMessageShown = false;
    if (!gUpdateUrl.empty()) platform::openURL(gUpdateUrl.c_str());
}

gameAPI::StarBase* starBase() {
    return gameAPI::profile::getStarBase();
}

// Does nothing for a reaction without a report name, or while there is no base to carry an event
// handler. Absent error texts are passed as empty strings.
void reportToScripts(const char* report, const GSProtocol::Response& response) {
    gameAPI::StarBase* base = starBase();
    if (!report || !base) return;
    if (GameAPIEventHandler* handler = base->getEventHandler())
        handler->onNetworkError(report, response.errorName ? response.errorName : "",
                                response.errorMessage ? response.errorMessage : "", int(response.errorCode));
}

// Classification happens in errorReaction, which only fills in a description; the effects, such as
// calling scripts or opening a box, are all here.
void onServerError(const GSProtocol::Response* response) {
    if (!response) return;
    const ErrorReaction reaction = errorReaction(*response, platform::getNetworkType());
    switch (reaction.action) {
    case ErrorAction::none:
        return;
    case ErrorAction::cheater:
        if (luaKiv::getLuaState()) luaKiv::callLuaProc("GUICallbackCenter", "onStarBasePlayerIsCheater");
        return;
    case ErrorAction::updateNeeded:
        if (gErrorMessageShown) break; // the open message keeps its own update address
        gUpdateUrl.assignTruncated(response->errorMessage ? response->errorMessage : "");
        // Without an address there is nothing to open, so closing the message restarts the game
        // instead.
        showErrorMessage(reaction.title.c_str(), reaction.text.c_str(),
                         gUpdateUrl.empty() ? &startGame : &openUpdateUrl, reaction.reset);
        return;
    case ErrorAction::message:
        // The scripts hear of the error even when another message is open and showErrorMessage
        // then refuses this one.
        reportToScripts(reaction.report, *response);
        showErrorMessage(reaction.title.c_str(), reaction.text.c_str(), &startGame, reaction.reset);
        return;
    }
    KIV_LOG_INFO("Game-server error %d while an error message is open\n", int(response->errorCode));
}

// The counter goes 3, 2, 1, 0, so the first three retries are tracked and later ones return at
// once. It is not refilled when the game side restarts.
void onRequestRetry(const GSProtocol::Response* response) {
    if (!response || gAttemptsLeft <= 0) return;
    --gAttemptsLeft;
    SimpleString<512> stats;
    tools::formatNetworkStats(stats, false, response->stats, response->resultCode);
    trackStart("request_attempt_failed", stats.c_str());
}

void onOutOfMemory(void* data) {
    // The event's pointer carries the size itself, not an address, and must not be dereferenced.
    const int size = int(reinterpret_cast<intptr_t>(data));
    trackStart("memory_error");
    KIV_LOG_ERROR("!!!MEMORY ALLOC FAILED!!!\n");
    // The sign and size choose the text: -1 is reported as an API allocation, 512 as small, 2048
    // as medium, and 1048576 or more as big.
    if (size < 0)
        KIV_ASSERT_MSG(false, "!\"Fail to alloc a memory in API!\"");
    else if (size < 1024)
        KIV_ASSERT_MSG(false, "!\"Fail to alloc a small memory!\"");
    else if (size < 1048576)
        KIV_ASSERT_MSG(false, "!\"Fail to alloc a medium memory!\"");
    else
        KIV_ASSERT_MSG(false, "!\"Fail to alloc a big memory!\"");
}

// Second half of reconnectChatForCountry. The pending flag is cleared before anything else, so one
// request leads to at most one new connection, even when no base is left.
void onChatDisconnected() {
    if (!gChatReconnectPending) return;
    gChatReconnectPending = false;
    gameAPI::StarBase* base = starBase();
    if (!base) return;
    // Watches the base across the handler call, since the pointer taken above may no longer be
    // valid after it.
    const gameAPI::profile::BaseWatch watch;
    if (GameAPIEventHandler* handler = base->getEventHandler()) handler->onChangeAccountInfo();
    if (!watch.holds()) return; // the handler released the base: its country is gone with it
    chat::connect(base->getPlayerInfo()->getSelectedCountryCode());
}

// The service number travels in the pointer value. Scripts are told only about the two services
// tested here, and only once a state is settled: true for connected, false for disconnected,
// nothing for states in between.
void onAccountServiceState(void* data) {
    const int service = int(reinterpret_cast<intptr_t>(data));
    if (!starBase() || !luaKiv::getLuaState()) return;
    if (service != account_new::svGameCenter && service != account_new::svFacebook) return;
    const int state = account_new::getServiceState(service);
    if (state != account_new::ssConnected && state != account_new::ssDisconnected) return;
    luaKiv::callLuaProc("GUICallbackCenter", "onChangedAccountServiceStatus",
                        state == account_new::ssConnected);
}

// The queued actions go out; the restart checker counts the background time unless something
// the player started goes on there (an advertisement, a sign-in, a purchase) or a battle begins.
void onEnterBackground() {
    gameAPI::StarBase* base = starBase();
    if (base && base->getMode() != gameAPI::StarBase::modeDeveloper) gameAPI::protocol::sendActions(false);
    const bool adShowing = video_ads::isShowingVideoAd();
    if (adShowing || game_center::isLoginInProgress() || purchase::isPurchaseInProgress()) {
        // The restart checker is not armed on this path, so returning from a long advertisement
        // does not by itself start the inactivity restart; only the chat is connected again.
        if (adShowing) gChatReconnectOnActivate = true;
        return;
    }
    // Relies on the order of the status values: the going-to-battle status and those after it keep
    // the checker unarmed, while earlier ones do not.
    if (base && base->getMode() == gameAPI::StarBase::modeAttack &&
        base->getAttackInfo()->getStatus() >= gameAPI::AttackInfo::sGoingToBattle)
        return;
    GameRestartChecker::arm(true);
}

// The store's forgotten purchases are collected once per process, in the player's own base.
void collectForgottenPurchases() {
    if (!gPurchaseCollectPending) return;
    const gameAPI::StarBase* base = starBase();
    if (!base || base->getMode() != gameAPI::StarBase::modeOwn) return;
    // The flag falls only when the collection reports success; otherwise the next event that gets
    // here tries again.
    if (purchase::collectForgotten()) gPurchaseCollectPending = false;
}

void onConfigsUpdated(const void* data) {
    // No mask means that every config may have changed, so all bits are set. With a mask, the
    // sounds reload only if the bit at their config index is set.
    const uint64_t mask = data ? *static_cast<const uint64_t*>(data) : ~uint64_t(0);
    if (mask & (uint64_t(1) << kSoundsConfig)) reloadSounds();
}

// The drawn sprites of the frame as a profiler line while the "sprites" statistic is selected.
void onFrameEnd() {
    int16_t id = profiler::getStatId(kSpritesStat);
    // The statistic is registered on first use, when the lookup gives a negative id; later frames
    // find it by name.
    if (id < 0) id = profiler::registerStat(kSpritesStat);
    if (!profiler::isStatSelected(id)) return;
    const Render* render = Render::getInstance();
    if (!render) return;
    const SpritePassStorage& passes = render->getSpritePasses();
    profiler::printStat("numSprites =", int32_t(passes.lastSpriteCounts[0] + passes.lastSpriteCounts[1]));
}

// Only a positive code is added: 28 gives " (code: 28)", while 0 or a negative value leaves the
// text as it was.
template <uint32_t SIZE> void appendCode(SimpleString<SIZE>& out, int networkCode) {
    if (networkCode > 0) out.appendFormatTruncated(" (code: %d)", networkCode);
}

// Replaces every place holder in a copy of a localised text; the text is data, not a format.
std::string replaced(const char* source, const char* placeHolder, const char* value) {
    // A null source or value counts as empty, so a null value simply removes the place holder. The
    // place holder itself must not be empty, as an empty key matches at every position.
    std::string result = source ? source : "";
    const std::string key = placeHolder;
    const std::string with = value ? value : "";
    // The search goes on behind the inserted value. Putting "a&uid" for "&uid" into "ID &uid"
    // gives "ID a&uid" and continues at position 8, the end; searching from the match again would
    // find the inserted key and never finish.
    for (size_t at = result.find(key); at != std::string::npos; at = result.find(key, at + with.size()))
        result.replace(at, key.size(), with);
    return result;
}

// When the platform cannot open a mail, a box shows the support address instead. It bypasses
// showErrorMessage, so it neither sets the error flag nor has a close action.
void sendMail(const char* subject, const char* body) {
    if (platform::sendMail(kSupportAddress, subject, body)) return;
    SimpleString<512> message;
    message.assignTruncated(replaced(text("IDS_SUPPORT_NO_MAIL"), "&email", kSupportAddress).c_str());
    platform::showMessageBox("", message.c_str(), nullptr);
}

} // namespace

// The order of the tests decides. Codes with a meaning of their own come first and keep their
// reaction even offline; then a missing network, then a failed connection, and last the general
// error. It changes no state, so the caller decides what to do with the result.
ErrorReaction errorReaction(const GSProtocol::Response& response, int networkType) {
    ErrorReaction r;
    const int code = response.errorCode;
    const int networkCode = response.resultCode;
    // Fills in a complete message reaction. The last argument says whether the game side goes down
    // before the box opens or keeps running until the box is closed.
    auto message = [&r](const char* report, const char* title, const char* body, bool reset) {
        r.action = ErrorAction::message;
        r.report = report;
        r.title.assignTruncated(text(title));
        r.text.assignTruncated(text(body));
        r.reset = reset;
    };
    switch (code) {
    case 666:
        r.action = ErrorAction::cheater;
        return r;
    case 505:
        message(nullptr, "IDS_UPDATE_AVAILABLE_TITLE", "IDS_UPDATE_AVAILABLE_TEXT", true);
        // Replaces the action the helper has just set; the title, text and reset flag it filled in
        // stay in use.
        r.action = ErrorAction::updateNeeded;
        return r;
    case 4300:
        message("STAR_BASE_REQUEST_LOCK_ERROR_SESSION_EXPIRED", "IDS_SESSION_EXPIRED_TITLE",
                "IDS_SESSION_EXPIRED_TEXT", false);
        return r;
    case 667:
        message("STAR_BASE_REQUEST_LOCK_ERROR_SESSION_EXPIRED", "IDS_SESSION_EXPIRED_TITLE",
                "IDS_SESSION_EXPIRED_TEXT", false);
        // Same texts as for 4300, but with an exclamation mark on both, so the two codes can be
        // told apart on screen.
        r.title.appendTruncated("!", 1);
        r.text.appendTruncated("!", 1);
        return r;
    case 404:
        message("STAR_BASE_REQUEST_ATTACK_ERROR_OPPONENT_NOT_FOUND", "IDS_ERROR_OPPONENT_NOT_FOUND_TITLE",
                "IDS_ERROR_OPPONENT_NOT_FOUND_TEXT", true);
        return r;
    case 4200:
        message("STAR_BASE_REQUEST_ERROR_ANOTHER_DEVICE_ONLINE", "IDS_ERROR_ANOTHER_DEVICE_ONLINE_TITLE",
                "IDS_ERROR_ANOTHER_DEVICE_ONLINE_TEXT", true);
        return r;
    case 503:
    case 4110:
    case 4100:
        // These codes return the reaction just as it was constructed, without title, text or
        // report.
        return r;
    default:
        break;
    }
    if (networkType == 0) {
        message(nullptr, "IDS_NO_INTERNET_TITLE", "IDS_NO_INTERNET_TEXT", true);
        SimpleString<256> body;
        body.assignTruncated(r.text.c_str());
        appendCode(body, networkCode);
        r.text.assignTruncated(body.c_str());
        return r;
    }
    if (code == -101) {
        // A connection failure: the title, and the advice to try later as its text.
        message(nullptr, "IDS_NETWORK_ERROR_TITLE", "IDS_TRY_AGAIN_LATER", true);
        SimpleString<256> body;
        body.assignTruncated(r.text.c_str());
        appendCode(body, networkCode);
        r.text.assignTruncated(body.c_str());
        return r;
    }
    message("NON_SPECIALISED_NETWORK_ERROR", "IDS_NETWORK_ERROR_TITLE", "IDS_TRY_AGAIN_LATER", true);
    SimpleString<1024> body;
    // Replaces the text set by the helper with the request's details, and the advice to try later
    // follows on its own line. For error 12 with result 28 the details end in "(error: 12) - ...",
    // then " (opcode: 28)". A long address or server message can use up the buffer, and then the
    // advice at the end is what gets cut.
    body.formatTruncated("Request to url '%s' returned error with code: %s (error: %d) - %s",
                         response.url ? response.url : "", response.errorName ? response.errorName : "", code,
                         response.errorMessage ? response.errorMessage : "");
    if (networkCode > 0) body.appendFormatTruncated(" (opcode: %d)", networkCode);
    body.appendTruncated("\n", 1);
    body.appendTruncated(text("IDS_TRY_AGAIN_LATER"), UINT32_MAX);
    r.text = body;
    return r;
}

void subscribeEvents() {
    for (uint8_t id : kEvents)
        event::registerCallback(id, &onEvent);
}

void unsubscribeEvents() {
    // After the next start the build line waits for the second stage again instead of appearing on
    // the first resize.
    gStarted = false;
    for (uint8_t id : kEvents)
        event::unregisterCallback(id, &onEvent);
}

void startSecondStage() {
    // While the web mini game runs, the game is not started and gStarted stays false, so later
    // size or account changes build no line either.
    if (isWebMiniGameRunning()) return;
    // Set before the steps below, so a size or account event raised by one of them already
    // refreshes the line.
    gStarted = true;
    initialLoadingComplete();
    startGame();
    updateHomeBuildInfo();
}

void onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case EVENT_APP_ACTIVATED:
        if (gChatReconnectOnActivate) {
            chat::connect(nullptr);
            gChatReconnectOnActivate = false;
        }
        break;
    case EVENT_APP_ENTERED_BACKGROUND:
        onEnterBackground();
        break;
    case EVENT_INPUT:
        onHomeInfoInput(data);
        break;
    case EVENT_INITIAL_LOADING_COMPLETE:
        // The second stage runs once; the game starts, and the line joins the screen, once the
        // loading screen is gone.
        event::unregisterCallback(EVENT_INITIAL_LOADING_COMPLETE, &onEvent);
        startSecondStage();
        break;
    case kEventScreenSizeChanged:
    case EVENT_ACCOUNT_ID_CHANGED:
        // Before the second stage there is no line to refresh; startSecondStage builds it with the
        // values current by then.
        if (gStarted) updateHomeBuildInfo();
        break;
    case kEventMemoryWarning:
        KIV_LOG_WARNING("!!!MEMORY WARNING DETECTED!!!\n");
        break;
    case EVENT_OUT_OF_MEMORY:
        onOutOfMemory(data);
        break;
    case EVENT_GAME_SERVER_ERROR:
        onServerError(static_cast<const GSProtocol::Response*>(data));
        break;
    case EVENT_GS_REQUEST_RETRY:
        onRequestRetry(static_cast<const GSProtocol::Response*>(data));
        break;
    case kEventChatDisconnected:
        onChatDisconnected();
        break;
    case EVENT_ACCOUNT_SERVICE_STATE_CHANGED:
        onAccountServiceState(data);
        break;
    case EVENT_GAME_START_LISTEN_INPUT:
        collectForgottenPurchases();
        break;
    case EVENT_CONFIGS_UPDATED:
        onConfigsUpdated(data);
        break;
    case EVENT_FRAME_END:
        onFrameEnd();
        break;
    default:
        break;
    }
}

// A message asked for while one is open is dropped whole: its text is only logged, its close
// action is not stored and its reset is not done. Callers must not count on onClose being run.
void showErrorMessage(const char* title, const char* message, CloseAction onClose, bool resetGame) {
    if (gErrorMessageShown) {
        KIV_LOG_INFO("An error message is open, '%s' is not shown\n", title ? title : "");
        return;
    }
    trackStart("network_error");
    // Flag and action are stored before the game side goes down, so an error raised by that
    // teardown is refused and cannot replace this message.
    gErrorMessageShown = true;
    gCloseAction = onClose;
    if (resetGame) stopGameSide();
    platform::showMessageBox(title ? title : "", message ? message : "", &onErrorMessageClosed);
}

bool isErrorMessageShown() {
    return gErrorMessageShown;
}

// Called by the restart of the game side, so that errors of the new session can be shown. The
// stored close action is left alone; the next message overwrites it.
void clearErrorMessageShown() {
    gErrorMessageShown = false;
}

void sendSupportEmail(int kind, const char* message) {
    platform::ParamString model, systemName, systemVersion;
    platform::getParam(0, model);
    platform::getParam(1, systemName);
    platform::getParam(2, systemVersion);
    SimpleString<2048> info;
    info.formatTruncated("System info: %s, %s(v%s)(%s)\n(%s)", model.c_str(), systemName.c_str(),
                         systemVersion.c_str(), "win32", account_new::getAccountId().c_str());
    // The player's name is known only with a base; without one the mail goes out with the device
    // and account lines alone.
    if (const gameAPI::StarBase* base = starBase())
        info.appendFormatTruncated("\n(%s)",
                                   const_cast<gameAPI::StarBase*>(base)->getPlayerInfo()->getName());

    SimpleString<2048> body;
    // The body starts with blank lines, then comes the caller's message if there is one, then the
    // localised texts and the system information. What exceeds the buffer is cut from the end, so
    // the system information is lost first.
    body.appendTruncated("\n\n\n\n", UINT32_MAX);
    if (message && *message) {
        body.appendTruncated(message, UINT32_MAX);
        body.appendTruncated("\n\n", UINT32_MAX);
    }
    for (const char* part :
         {text("IDS_SUPPORT_DESCRIPTION"), "\n", text("IDS_SUPPORT_BODY"), "\n", info.c_str()})
        body.appendTruncated(part, UINT32_MAX);

    static const char* const kSuffixes[] = {"", " - Didn't receive purchased item", " - Lost my account",
                                            " - Game bug", " - Other"};
    SimpleString<128> subject;
    // The suffix is joined before the version is filled in: kind 3 gives "Support request (ORLQ
    // v4.0.1) - Game bug". Kinds outside 1 to 4 get no suffix, which also keeps the index inside
    // the table.
    subject.assignTruncated(replaced((std::string("Support request (ORLQ v&version)") +
                                      (kind >= 1 && kind <= 4 ? kSuffixes[kind] : ""))
                                         .c_str(),
                                     "&version", "4.0.1")
                                .c_str());
    sendMail(subject.c_str(), body.c_str());
}

void sendCorporationReportEmail(const char* uid, const char* name, const char* description) {
    SimpleString<128> subject;
    subject.assignTruncated(text("IDS_REPORT_SUBJECT"));
    // Each value is put into its own text before the parts are joined, so a name that contains
    // "&desc" stays as typed and is not expanded by the next replacement. The description comes
    // last, so an overlong one is cut without losing the id and name before it.
    const std::string parts[] = {
        "\n\n\n\n", text("IDS_REPORT_BODY"),
        "\n",       replaced(text("IDS_REPORT_UID"), "&uid", uid),
        "\n",       replaced(text("IDS_REPORT_NAME"), "&name", name),
        "\n",       replaced(text("IDS_REPORT_DESC"), "&desc", description),
    };
    SimpleString<1024> body;
    for (const std::string& part : parts)
        body.appendTruncated(part.c_str(), UINT32_MAX);
    sendMail(subject.c_str(), body.c_str());
}

const char* getSupportAddress() {
    return kSupportAddress;
}

// The old sounds are removed before the new config is looked at, so a missing or invalid sounds
// config leaves none loaded.
void reloadSounds() {
    GameSound::removeAll();
    GameSoundTemplate::removeAll(); // templates name their groups: they go first
    GameSoundGroup::removeAll();
    const plist::Elem sounds =
        config::getNumConfigs() > kSoundsConfig ? config::get(kSoundsConfig) : plist::Elem();
    if (!sounds.isValid()) return;
    if (!GameSound::loadAll(sounds.getElement("sounds"), sounds.getElement("groups")))
        KIV_LOG_WARNING("Sounds config reloaded with errors\n");
}

bool isPurchaseCollectPending() {
    return gPurchaseCollectPending;
}

// Only starts the reconnect: the new connection is made in onChatDisconnected, with the country
// the player has selected by then.
bool reconnectChatForCountry() {
    if (!starBase()) return false;
    // Set before the disconnect, so an event raised during that call already finds the request.
    gChatReconnectPending = true;
    return chat::disconnect();
}

// Puts the state back to its initial values except gStarted, which unsubscribeEvents clears.
void _resetEventState() {
    gErrorMessageShown = false;
    gCloseAction = nullptr;
    gUpdateUrl.clear();
    gAttemptsLeft = kStartAttempts;
    gChatReconnectPending = false;
    gChatReconnectOnActivate = false;
    gPurchaseCollectPending = true;
}

} // namespace root
