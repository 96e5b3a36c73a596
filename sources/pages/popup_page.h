// Popups: pages the page manager stacks above the current page (dialogs, panels, windows), each
// made by its own script. A new popup ignores touches until its script unblocks it; its root
// element lies 2000 layers above every popup open below it. The scripts' popup manager and
// assistant panel are told of every popup's creation, frame and end.
#pragma once

#include "sources/pages/base_page.h"

class PopupPage : public BasePage {
public:
    static constexpr const char* kName = "PopupPage";
    static constexpr int kLayerStep = 2000;

    bool init(const PageParams& params) override;
    void shutdown() override;
    bool isPopup() const override { return true; }
    void update(float dt) override;
    void onTouch(const app::InputEvent& event) override;
    void onBack() override;
    void onEvent(uint8_t eventId, void* data) override;
    void onPopupClosed(const char*, const PageParams&) override {}

    int getLayerSlot() const { return mLayerSlot; } // -1 without a root element
    bool isRootSizeChangePending() const { return mRootSizeChangePending; }

    static int getNumPopups(); // loaded and not yet unloaded

private:
    void notifyRootSizeChanged();

    bool mRootSizeChangePending = false;
    int mLayerSlot = -1;
};
