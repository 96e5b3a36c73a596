// Which page is on the screen: one current page, a stack of up to 8 popups above it and one
// requested switch, carried out by the per-frame update (never inside the caller's frame). Input
// (EVENT_INPUT) and the back request (EVENT_BACK_PRESSED) go to the topmost page.
//
// A page the manager lets go of (a switch, a closed popup) is shut down at once and deleted by the
// next update, outside every page's handler: a page may close itself from its own input handling,
// update or scripts.
//
// While a switch, the shutdown or a close of every popup closes pages, no popup opens (one line
// each): a closing page's popup would outlive its state, and an opener could keep the close going
// for ever. While a full-screen page closes, a switch asked for is dropped with one line.
#pragma once

#include "native/ui/page/page.h"

#include <cstdint>

// Told when a popup closes, with the popup's class name and its result.
class PopupListener {
public:
    virtual ~PopupListener() = default;
    virtual void onPopupClosed(const char* pageName, const PageParams& result) = 0;
};

namespace page_manager {

constexpr int kMaxPopups = 8;
// Popups one outermost entry (a frame's update, an event, a push or close from outside) makes at
// most: past it a push is refused before its page is made, said once with the count as the entry
// ends. Enough for a page's start to open the whole stack and for the popups closed meanwhile to
// open their replacements.
constexpr int kMaxPopupsPerEntry = 2 * kMaxPopups;
constexpr int kMaxPageNameLength = 31;

using ActiveQuery = bool (*)();

void init();
void shutdown();
// Whether the application is in the foreground; switches wait while it is not. The application
// core installs its query; without one the application counts as active.
void setActiveQuery(ActiveQuery query);

void setPageToGo(const char* name, const PageParams& params); // name of 1 to 30 characters
bool isPageSwitching();
// True while a switch or the shutdown closes a page: a switch asked for then is dropped.
bool isClosingPages();
Page* createPage(const char* name, const PageParams& params); // null when it cannot be made
Page* getPage();                                              // the current page
Page* getCurrentPage();                                       // the top popup, else the current page
// The name of the root element of the top page; null when there is no page or it has no tree.
const char* getTopPageName();
PageParams* getLastPageParams();
const char* getPageNameToGo();
PageParams* getPendingPageParams();

// Makes the popup and stacks it. Refused before its page is made while pages close, when the
// stack's places are taken (a popup being made holds its place while its init runs), or past the
// entry's budget.
void pushPopup(const char* name, const PageParams& params, bool pauseBelow, PopupListener* listener);
void closePopup(Page* page);
void closePopups(bool all);
int getPopupCount();
Page* getPopup(int index); // 0 is the bottom
Page* getNextPopup(Page* after);
void setPopupResult(Page* popup, const PageParams& result);
void setInputLocked(bool locked);

void update(float dt);
void onEvent(uint8_t eventId, void* data);
int getNumClosedPages(); // shut down and awaiting deletion
// True while an entry of the manager is on the stack (its update, an event, a push or a close):
// a step that shuts the pages down waits for its end.
bool isEntryOpen();

} // namespace page_manager
