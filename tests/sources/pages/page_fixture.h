// The pages over the recording renderer (64 x 64 screen): the interface root, the page manager,
// the root's update queue and page scripts in a temporary data folder. Scripts report what they
// are called with through print lines that begin with "@@", collected by calls().
#pragma once

#include "native/core/event.h"
#include "native/core/vary.h"
#include "native/lua/call_clock.h"
#include "native/lua/luakiv.h"
#include "native/lua/host_raw.h"
#include "native/lua/luakivprivate.h"
#include "native/ui/elems/uielement.h"
#include "native/ui/page_manager/page_manager.h"
#include "sources/gameplay/game_shell.h"
#include "sources/pages/gui_page.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/native/ui/ui_fixture.h"
#include "tests/support/data_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace test {

// Defines Vec2 (the screen size's constructor) and the tables the pages call every frame.
inline const char* kPagesInitScript = R"(
function Vec2(x, y) return {x = x, y = y} end
function note(text) print('@@' .. text) end
PopupManager = {busy = false}
function PopupManager.checkNeededPopup() end
function PopupManager.onUpdate(dt) end
IconsManager = {}
function IconsManager.unload(name) end
AssistPanel = {}
function AssistPanel.updatePanel(name, dt) end
function AssistPanel.removePanel(name) end
function PopupManager.isInProccesing() return PopupManager.busy end
function PopupManager.onCreate(root) note('PopupManager.onCreate ' .. root:getCharName()) end
function PopupManager.onDestroy(root) note('PopupManager.onDestroy ' .. root:getCharName()) end
UITools = {allowClose = true}
function UITools.canClosePopup() return UITools.allowClose end
function UITools.exit() note('UITools.exit') end
)";

// A page script whose table is Name: it makes a root element NameRoot (none when makeRoot is
// false) and notes every call.
inline std::string pageScript(const std::string& name, bool makeRoot = true) {
    return name + " = {}\n" + "local T = " + name + "\n" + "local N = '" + name + "'\n" +
           R"(
function T.onCreate(size, pageType, text1, intParam, text2, phantom)
    note(N .. '.onCreate ' .. size.x .. 'x' .. size.y .. ' ' .. pageType .. ' ' .. text1 .. ' ' .. intParam ..
         ' ' .. text2 .. ' ' .. tostring(phantom))
)" +
           (makeRoot ? "    T.root = UIElement_create(N .. 'Root', true)\n"
                       "    T.root:setSize({x = 10, y = 10})\n"
                       "    return T.root\n"
                     : "    return nil\n") +
           R"(end
function T.onUpdate(dt) end
function T.onDestroy() note(N .. '.onDestroy') end
function T.onFadeInDone() note(N .. '.onFadeInDone') end
function T.onCloseTopPopup() note(N .. '.onCloseTopPopup') end
function T.onChangeRootSize(size) note(N .. '.onChangeRootSize' .. (size and (' ' .. size.x) or '')) end
function T.onTouchMap() note(N .. '.onTouchMap') end
function T.buildingBuilt() note(N .. '.buildingBuilt') end
function T.onButtonClicked(path) note(N .. '.onButtonClicked ' .. path) return true end
)";
}

class PageFixture : public DXRenderFixture {
protected:
    void SetUp() override {
        DXRenderFixture::SetUp();
        file::shutdown();
        std::filesystem::create_directories(mDirs.file("data/scripts/ui"));
        mDataRoot = mDirs.file("data");
        startDataFiles(mDataRoot.c_str());
        writeScript("scripts/init.lua", kPagesInitScript);
        vary::init();
        ASSERT_TRUE(vary::createQueue(0, vary::QueueInfo{24, 0.0f, 1.0f, "app"}));
        ASSERT_TRUE(vary::createQueue(PageFader::kQueue, vary::QueueInfo{16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"}));
        UIElement::initUI();
        page_manager::init();
        pages::init();
        game::setIsInitedHook([] { return sGameInited; });
        sGameInited = false;
    }
    void TearDown() override {
        page_manager::shutdown();
        pages::shutdown();
        game::setIsInitedHook(nullptr);
        luaKiv::destroy();
        UIElement::shutdownUI();
        vary::shutdown();
        DXRenderFixture::TearDown();
    }

    void writeScript(const std::string& path, const std::string& text) { mDirs.write("data/" + path, text); }
    void writePage(const std::string& name, bool makeRoot = true) {
        writeScript("scripts/ui/" + name + ".lua", pageScript(name, makeRoot));
    }

    // Opens the full-screen page at once, as the root's start does.
    BasePage* openPage(const std::string& name, int layer = 10000) {
        PageDesc desc;
        PageDesc::setText(desc.scriptPath, ("scripts/ui/" + name + ".lua").c_str());
        desc.layer = layer;
        page_manager::setPageToGo(GUIPage::kName, desc.toParams());
        page_manager::update(0.0f);
        return pages::getCurrentBasePage();
    }

    // Runs one frame of every queue, which ends its turn as the loop's frame does.
    void frame(float dt) {
        vary::update(dt);
        callClock::beginTurn();
    }

    bool run(const std::string& code) {
        callClock::beginTurn(); // a turn of its own, as a frame is
        lua_State* L = luaKiv::getLuaState();
        if (!L) return false;
        const int top = lua_gettop(L);
        bool ok = luaL_loadbuffer(L, code.data(), code.size(), "test") == 0 &&
                  luaKiv::luaProtectedCall(L, 0, 0) == 0;
        if (!ok) mLastError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, top);
        return ok;
    }

    // The noted calls since the last call of calls().
    std::vector<std::string> calls() {
        std::vector<std::string> found;
        const std::string text = mLog.text();
        for (size_t at = text.find("@@"); at != std::string::npos; at = text.find("@@", at + 2)) {
            const size_t end = text.find('\n', at);
            found.push_back(text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2));
        }
        mLog.clear();
        return found;
    }

    static inline bool sGameInited = false;
    TempDir mDirs;
    std::string mDataRoot;
    std::string mLastError;
    LogCapture mLog;
};

} // namespace test
