/*
 * Turns input events into debug actions: onEvent lets through only key releases that arrive while
 * a star base is started, and onKey picks the action by key code. Game and window operations go
 * through two replaceable tables, gGame and gWindow, and gWindow may be empty. The F3 restart is
 * spread over time: restartLater closes the gRestartAllowed gate, sends the actions and queues an
 * object that restarts the game once no request is in flight; its destroy opens the gate again.
 */
#include "sources/root/debug_hotkeys.h"

#include "native/core/event.h"
#include "native/core/input_event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/core/vary.h"
#include "native/tools/profiler.h"
#include "native/tools/texture_cache.h"
#include "native/ui/elems/uielement.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/root/root.h"
#include "sources/root/home_info.h"

namespace debug_hotkeys {
namespace {

const GameCalls kProgramGame = {
    [] {
        const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
        // A base that exists but has not started also gives -1, which makes onEvent ignore the
        // key.
        return base && base->isStarted() ? base->getMode() : -1;
    },
    &gameAPI::profile::keepStarBaseForRestart,
    &root::startGame,
    &gameAPI::protocol::isActionRequestActive,
    [] { gameAPI::protocol::sendActions(false); },
};
seams::Slot<const GameCalls*> gGame({"debug_hotkeys::setGameCalls", seams::kProgram, seams::kStart,
                                     "its default, the program's own calls (a test's double may stand in)"},
                                    &kProgramGame, [](const GameCalls* const& c) {
                                        return c && c->startedBaseMode && c->suspendStarBase &&
                                               c->restartGame && c->isSendingActions && c->sendActions;
                                    });
seams::Slot<const WindowCalls*>
    gWindow({"debug_hotkeys::setWindowCalls", seams::kProgram, seams::kStart,
             "the program's settings (orlq::installWindowCalls, before the platform starts)"},
            nullptr, [](const WindowCalls* const& c) {
                return c && c->setClientSize && c->toggleTransparency && c->clearConsole;
            });
bool gInfoShown = true;
bool gRestartAllowed = true;
bool gUiHidden = false;

// Restarts the game side once no action request is in flight.
class DeferredDebugGameRestartCaller : public Vary {
public:
    bool update(float) override {
        // While a request is in flight the answer is true, so that a later update asks again;
        // false follows the restart.
        if (gGame->isSendingActions()) return true;
        gGame->restartGame();
        return false;
    }
    void destroy() override {
        // The gate opens here and not in update, so an object destroyed before it could restart
        // the game does not block later F3 presses.
        gRestartAllowed = true;
        delete this;
    }
};

void setClientSize(int width, int height) {
    if (gWindow && gWindow->setClientSize) gWindow->setClientSize(width, height);
}

void toggleUi() {
    gUiHidden = !gUiHidden;
    // Hiding moves the root element far off instead of changing its visibility; showing puts it at
    // (0, 0), not at a remembered position.
    if (UIElement* root = UIElement::getRoot())
        root->setPosition(gUiHidden ? math::Vec2(-5000.0f, -5000.0f) : math::Vec2(0.0f, 0.0f), true);
}

void restartLater() {
    if (!gRestartAllowed) {
        KIV_LOG_INFO("Fail to restart game due to not all actions were completed, waiting...\n");
        return;
    }
    // Closed before the object is queued: a second F3 in the meantime is logged and dropped
    // instead of queueing a second restart.
    gRestartAllowed = false;
    // Sending comes before the wait, so a request started here is one that update waits for.
    gGame->sendActions();
    vary::add(new DeferredDebugGameRestartCaller(), gameAPI::profile::kRootVaryQueue);
}

void onKey(int mode, int32_t key, int32_t modifiers) {
    const bool shift = modifiers & app::kModShift;
    switch (key) {
    case kKeyF1:
        // Shift+F1 works in any base mode, even with Ctrl or Alt held. Plain F1 restarts at once,
        // without the wait of F3, and only from the own base.
        if (shift)
            toggleUi();
        else if (!(modifiers & (app::kModCtrl | app::kModAlt)) && mode == gameAPI::StarBase::modeOwn) {
            gGame->suspendStarBase();
            gGame->restartGame();
        }
        break;
    case 0x71: // F2
        gInfoShown = !gInfoShown;
        profiler::setShowStats(gInfoShown);
        root::setHomeInfoVisible(gInfoShown);
        break;
    case 0x72: // F3
        restartLater();
        break;
    case 0x73: // F4
        if (gWindow && gWindow->clearConsole) gWindow->clearConsole();
        break;
    case 0x74: // F5
        if (shift) {
            if (gWindow && gWindow->toggleTransparency) gWindow->toggleTransparency(50);
        } else {
            setClientSize(960, 640);
        }
        break;
    case 0x75: // F6
        setClientSize(1136, 640);
        break;
    case 0x76: // F7
        setClientSize(1334, 750);
        break;
    case 0x77: // F8
        setClientSize(1024, 768);
        break;
    case 0x78: // F9
        platform::setFullScreen(!platform::isFullScreen());
        break;
    case kKeyF12:
        texture_cache::clear();
        break;
    default:
        break;
    }
}

} // namespace

void setGameCalls(const GameCalls* calls) {
    // Null selects the default table, which is why gGame is used without a null test.
    gGame = calls ? calls : &kProgramGame;
}

void setWindowCalls(const WindowCalls* calls) {
    gWindow = calls;
}

void subscribe() {
    event::registerCallback(EVENT_INPUT, &onEvent);
}

void unsubscribe() {
    event::unregisterCallback(EVENT_INPUT, &onEvent);
}

void onEvent(uint8_t eventId, void* data) {
    const auto* input = static_cast<const app::InputEvent*>(data);
    // The event id is tested first, so data is read as an InputEvent only for input events.
    if (eventId != EVENT_INPUT || !input || input->type != app::ieKeyUp) return;
    const int mode = gGame->startedBaseMode();
    if (mode < 0) return;
    onKey(mode, input->key, input->modifiers);
}

bool isInfoShown() {
    return gInfoShown;
}

bool isUiHidden() {
    return gUiHidden;
}

bool isRestartAllowed() {
    return gRestartAllowed;
}

void _reset() {
    // Resets the flags alone: the root element is not moved back and a queued restart stays
    // queued.
    gInfoShown = true;
    gRestartAllowed = true;
    gUiHidden = false;
}

} // namespace debug_hotkeys
