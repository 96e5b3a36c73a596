/*
 * Gives a popup its layer, and passes its life on to the scripts. init() enters it in gOpenPopups,
 * lifts its root above the others and calls onCreate; update() reports the frames; shutdown()
 * calls onDestroy while the root still exists and then leaves the list. Script calls may close the
 * popup, so its state is checked again after them. A screen resize waits while the scripts' popup
 * manager is busy.
 */
#include "sources/pages/popup_page.h"

#include "native/graphics/render.h"
#include "native/lua/luakivprivate.h"
#include "native/math/math.h"
#include "native/ui/script/script_ui.h"
#include "native/ui/pageprerequisites/pageprerequisites.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class CreatorPopupPage : public PageCreator {
public:
    // mName is initialized before this body runs, so the name can already be read during
    // registration.
    CreatorPopupPage() { pageprerequisites::registerCreator(this); }
    const std::string& getName() const override { return mName; }
    Page* create() override { return new PopupPage(); }
    void destroy(Page* page) override { delete page; }

private:
    std::string mName = PopupPage::kName;
};

CreatorPopupPage gCreatorPopupPage;

std::vector<const PopupPage*> gOpenPopups; // loaded, in the order of loading

// The slot above every popup still open: a popup closed below frees its own slot, but the next
// one never shares a layer with one that stays.
int nextFreeSlot() {
    // With slots 0, 1 and 2 open and 1 closed, the next is 3, not 1. A popup without a root has
    // slot -1 and adds nothing.
    int slot = 0;
    for (const PopupPage* popup : gOpenPopups)
        slot = std::max(slot, popup->getLayerSlot() + 1);
    return slot;
}

bool isPopupManagerBusy() {
    return luaKiv::callLuaFunc<bool>("PopupManager", "isInProccesing");
}

} // namespace

int PopupPage::getNumPopups() {
    return int(gOpenPopups.size());
}

bool PopupPage::init(const PageParams& params) {
    mRootSizeChangePending = false;
    mLayerSlot = -1;
    BasePage::init(params);
    if (isClosed()) return true;
    // Its own slot is still -1 here, so being in the list does not affect nextFreeSlot().
    gOpenPopups.push_back(this);
    mBlocked = true;
    if (UIElement* root = getRootElement()) {
        mLayerSlot = nextFreeSlot();
        // Widened before multiplying, so the product cannot overflow an int; slot 3 adds 6000.
        root->setLayer(math::addLayers(root->getLayer(), int64_t(mLayerSlot) * kLayerStep));
        luaKiv::callLuaProc("PopupManager", "onCreate", root);
    }
    return true;
}

void PopupPage::shutdown() {
    if (isLoaded()) {
        if (UIElement* root = getRootElement()) {
            luaKiv::callLuaProc("AssistPanel", "removePanel", root->getName());
            // Fetched again, as the script call above may have removed the root.
            if ((root = getRootElement())) luaKiv::callLuaProc("PopupManager", "onDestroy", root);
        }
        mRootSizeChangePending = false;
    }
    BasePage::shutdown();
    gOpenPopups.erase(std::remove(gOpenPopups.begin(), gOpenPopups.end(), this), gOpenPopups.end());
    mLayerSlot = -1;
}

void PopupPage::update(float dt) {
    BasePage::update(dt);
    if (isClosed()) return;
    if (UIElement* root = getRootElement()) {
        luaKiv::callLuaProc("AssistPanel", "updatePanel", root->getName(), dt);
        if (isClosed()) return;
    }
    if (mRootSizeChangePending && !isPopupManagerBusy()) {
        // Cleared before the call, so a resize that arrives during it is not lost.
        mRootSizeChangePending = false;
        notifyRootSizeChanged();
    }
    if (isClosed()) return;
    luaKiv::callLuaProc("PopupManager", "onUpdate", dt);
}

void PopupPage::onEvent(uint8_t eventId, void*) {
    if (eventId != EVENT_SCREEN_SIZE_CHANGED) return;
    if (isPopupManagerBusy())
        mRootSizeChangePending = true;
    else
        notifyRootSizeChanged();
}

void PopupPage::notifyRootSizeChanged() {
    if (page_manager::getCurrentPage() != this) return;
    if (!luaKiv::isFunctionExists(mScriptName.c_str(), "onChangeRootSize")) return;
    luaKiv::callLuaProc(mScriptName.c_str(), "onChangeRootSize", PageFader::screenSize());
}

void PopupPage::onTouch(const app::InputEvent& event) {
    if (pages::isCurrentPageBusy() || mBlocked) return;
    if (pages::forceElementTouch(event)) return;
    if (isClosed()) return;
    if (UIElement* root = getRootElement()) root->handleInput(event);
}

// Back acts as a click on the close button: the popup's script decides what happens, and nothing
// is closed here.
void PopupPage::onBack() {
    if (luaKiv::callLuaFunc<bool>("UITools", "canClosePopup"))
        luaKiv::callLuaProc(mScriptName.c_str(), "onButtonClicked", "CloseButton");
}
