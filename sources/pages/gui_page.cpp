#include "sources/pages/gui_page.h"

#include "native/lua/call_clock.h"
#include "native/lua/luakivprivate.h"
#include "native/ui/pageprerequisites/pageprerequisites.h"
#include "sources/gameplay/game_shell.h"
#include "sources/tools/lua_support/request_functions.h"

#include <string>

namespace {

class CreatorGUIPage : public PageCreator {
public:
    CreatorGUIPage() { pageprerequisites::registerCreator(this); }
    const std::string& getName() const override { return mName; }
    Page* create() override { return new GUIPage(); }
    void destroy(Page* page) override { delete page; }

private:
    std::string mName = GUIPage::kName;
};

CreatorGUIPage gCreatorGUIPage;

} // namespace

bool GUIPage::init(const PageParams& params) {
    const bool makes = !luaKiv::getLuaState();
    if (makes) luaKiv::create(pages::getLuaErrorCallback());
    const bool loaded = BasePage::init(params);
    if (makes) callClock::beginTurn(); // the state's making with its page's load was its own turn
    return loaded;
}

void GUIPage::shutdown() {
    const bool loaded = isLoaded();
    BasePage::shutdown();
    if (!loaded) return;
    // A scene the page's scripts left standing (their onDestroy failed before gameShutdown) ends
    // while the state that made it runs its handlers; then the state and what it was handed go.
    if (game::isInited()) lua_support::shutdownGame();
    luaKiv::destroy();
}

void GUIPage::onBack() {
    luaKiv::callLuaProc("UITools", "exit");
}

void GUIPage::onTouch(const app::InputEvent& event) {
    if (pages::isCurrentPageBusy()) return;
    bool handled = pages::forceElementTouch(event);
    if (!handled) {
        if (UIElement* root = getRootElement()) handled = root->handleInput(event);
    }
    if (isClosed()) return;
    const bool builder = pages::isBuilderMode();
    if (!pages::isPrebuilderMode() && !builder && (handled || UIElement::getCapturedInputElem())) return;
    if (event.type == app::iePointerMoved || event.type == app::iePointerHover) return;
    if (!game::isInited()) return;
    if (builder && event.type == app::ieTouchEnded) luaKiv::callLuaProc(mScriptName.c_str(), "buildingBuilt");
    luaKiv::callLuaProc(mScriptName.c_str(), "onTouchMap");
    app::InputEvent record = event;
    event::send(pages::kMapTouchEvent, &record);
}
