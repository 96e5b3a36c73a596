// The script functions that open, close and find popups.
#include "native/core/log.h"
#include "sources/pages/page_lua.h"
#include "sources/pages/popup_page.h"

namespace page_lua {

// The layer is only the base value: PopupPage::init adds the popup's slot offset to the root's
// layer afterwards.
void showPopupFromLUA(const char* scriptPath, int layer, bool modal) {
    if (!pages::isStarted()) {
        KIV_LOG_WARNING("showPopupFromLUA: the pages are not started\n");
        return;
    }
    if (!scriptPath) {
        KIV_LOG_WARNING("showPopupFromLUA: no script path\n");
        return;
    }
    PageDesc desc;
    PageDesc::setText(desc.scriptPath, scriptPath);
    desc.layer = layer;
    // Closing tells the page below, when that is a full-screen page.
    Page* top = page_manager::getCurrentPage();
    // Null when nothing lies below, the page below is closed, or it is itself a popup. Popups lose
    // nothing by that, since PopupPage::onPopupClosed is empty.
    PopupListener* listener =
        top && !top->isPopup() && !top->isClosed() ? dynamic_cast<BasePage*>(top) : nullptr;
    page_manager::pushPopup(PopupPage::kName, desc.toParams(), modal, listener);
}

void closePopupFromLUA(bool all) {
    page_manager::closePopups(all);
}

// Only the root element itself matches; a child of it closes nothing. The walk stops right after
// closePopup, because the closed popup must not be used to ask for the next one.
void closeConcretePopup(UIElement* element) {
    if (!element) return;
    for (Page* popup = page_manager::getNextPopup(nullptr); popup;
         popup = page_manager::getNextPopup(popup)) {
        if (popup->getRootElement() == element) {
            page_manager::closePopup(popup);
            return;
        }
    }
}

// The cast passes over popups that are not a BasePage. Null means that no open popup has this
// root.
BasePage* getPopupByRoot(UIElement* element) {
    if (!element) return nullptr;
    for (int i = 0; i < page_manager::getPopupCount(); ++i) {
        BasePage* page = dynamic_cast<BasePage*>(page_manager::getPopup(i));
        if (page && page->getRootElement() == element) return page;
    }
    return nullptr;
}

} // namespace page_lua

KIV_LUA_FUNCTION(showPopupFromLUA, &page_lua::showPopupFromLUA);
KIV_LUA_FUNCTION(closePopupFromLUA, &page_lua::closePopupFromLUA);
KIV_LUA_FUNCTION(closeConcretePopup, &page_lua::closeConcretePopup);
KIV_LUA_FUNCTION(BasePage_getPopupByRoot, &page_lua::getPopupByRoot);
