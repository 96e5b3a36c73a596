// The game's pages: screens whose whole interface a Lua script makes. A page runs its script,
// takes the root element the script's onCreate returns, hangs it into the interface tree in the
// page's layer, and hands clicks, element events, screen-size changes, closed popups and fades to
// functions of the script's table (the script's file name without directories and extension).
// Full-screen pages own a fader and show from black.
#pragma once

#include "native/core/event.h"
#include "native/core/object_handles.h"
#include "native/lua/luakiv.h"
#include "native/tools/simple_string.h"
#include "native/ui/elems/uielement.h"
#include "native/ui/page_manager/page_manager.h"
#include "sources/pages/page_desc.h"
#include "sources/pages/page_fader.h"

#include <vector>

class BasePage : public Page,
                 public UIElement::Listener,
                 public event::Listener,
                 public PopupListener,
                 public PageFader::Listener {
public:
    static constexpr float kDefaultFade = 0.3f;

    BasePage() = default;
    ~BasePage() override;

    bool init(const PageParams& params) override;
    void shutdown() override;
    void update(float dt) override;
    UIElement* getRootElement() const override; // null once the script removed it

    bool onButtonClicked(UIElement* element, const char* path) override;
    bool onCustomPropEvent(UIElement* element, const char* path, int kind, int a, int b) override;
    void onEvent(uint8_t eventId, void* data) override;
    void onPopupClosed(const char* pageName, const PageParams& params) override;
    void onFadeFinished(int finishedStatus) override;

    // Fades to black, then asks the page manager for the page; false without a fader.
    bool gotoPageWithFade(const char* pageName, const PageParams& params, float duration);
    void fadeIn(float duration); // 0 gives the default length; reported without a fader
    void fadeOut(float duration);
    bool isBusy() const; // a fade runs or a page switch waits
    void setBlocked(bool blocked) { mBlocked = blocked; }
    bool isBlocked() const { return mBlocked; }

    bool isLoaded() const { return mLoaded; }
    const char* getScriptName() const { return mScriptName.c_str(); }
    PageFader* getFader() const { return mFader; }
    const char* getPendingPageName() const { return mPendingPageName.c_str(); }

    // The table name of a script path: "scripts/ui/HUD.lua" gives "HUD".
    static SimpleString<64> scriptNameOf(const char* scriptPath);

    // The page listens to the forced element (its clicks reach the page's script) until unload.
    void listenToForceElement(UIElement* element);

protected:
    // The root element the script made, as a checked handle: scripts may remove it.
    luaKiv::ObjectHandle mRoot;
    SimpleString<64> mScriptName;
    PageFader* mFader = nullptr;
    SimpleString<32> mPendingPageName;
    PageParams mPendingPageParams;
    bool mBlocked = false;

private:
    bool mLoaded = false;
    std::vector<luaKiv::ObjectHandle> mListened; // forced elements the page listens to
};

// Scripts reach a page only while it is loaded: the push attaches it, its unload detaches it.
luaKiv::ObjectHandle attachForScripts(BasePage* page);

namespace pages {

// The engine's input-manager modes that send every touch to the map; without a query neither is on.
struct EditorModes {
    bool (*isPrebuilderMode)();
    bool (*isBuilderMode)();
};
void setEditorModes(const EditorModes* modes); // null removes them

bool isPrebuilderMode();
bool isBuilderMode();

// The error display handed to the Lua state a full-screen page creates; null: none.
void setLuaErrorCallback(luaKiv::ErrorCallback callback);
luaKiv::ErrorCallback getLuaErrorCallback();

// The module's start and stop (the forced element, the popups' layers). Script functions that open
// pages refuse while it is stopped.
void init();
void shutdown();
bool isStarted();

// Engine event sent with the input record for a touch no interface element took.
constexpr uint8_t kMapTouchEvent = 128;

// Switches to the page after the current page's fade, or at once when it has none.
void switchToPage(const char* pageName, const PageParams& params, float duration);
bool isCurrentPageBusy();
// Every touch reaches the element's button first while it is set; null clears it.
void setForceElement(UIElement* element);
UIElement* getForceElement(); // null once the element is removed
bool forceElementTouch(const app::InputEvent& event);
// The page manager's current page (not a popup) as a game page, or null.
BasePage* getCurrentBasePage();

} // namespace pages
