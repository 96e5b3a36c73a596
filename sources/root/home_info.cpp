#include "sources/root/home_info.h"

#include "native/common/account_new.h"
#include "native/common/config.h"
#include "native/core/event.h"
#include "native/core/input_event.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/sprite_tools.h"
#include "native/graphics/render.h"
#include "native/graphics/textureloader.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "sources/root/perf_manager.h"
#include "sources/root/root.h"
#include "sources/tools/game_tools/game_tools.h"

#include <cctype>
#include <string>

namespace root {
namespace {

constexpr const char* kProductionHost = "gs.orlq.example";
constexpr int kLayer = 2147483647;

Sprite* gSprite = nullptr; // owned
SimpleString<64> gLastAccountId;
SimpleString<512> gLastBaseUrl;

const char* levelName(int level) {
    static const char* const kNames[] = {"low", "medium", "high"};
    return level >= 0 && level <= 2 ? kNames[level] : "error";
}

const char* orEmpty(const char* text) {
    return text ? text : "";
}

bool isInside(const Sprite& sprite, const math::Vec2& point) {
    const glm::vec2 from = sprite.getPosition();
    const glm::vec2 to = from + sprite.getSize();
    return point.x > from.x && point.x < to.x && point.y > from.y && point.y < to.y;
}

} // namespace

SimpleString<256> homeInfoText(const HomeInfoFacts& f) {
    SimpleString<256> text;
    if (f.deviceName && *f.deviceName) text.appendFormatTruncated("device name: %s\n", f.deviceName);
    text.appendFormatTruncated("v%s, %s, acc: %s, mem: %s, cpu: %s, tex: %s, build: %s", "4.0.1",
                               orEmpty(f.baseUrl), orEmpty(f.accountId), levelName(f.memLevel),
                               levelName(f.perfLevel), orEmpty(f.textureExtension), "win32");
    if (f.configSource && *f.configSource) text.appendFormatTruncated(", defined by '%s'", f.configSource);
    return text;
}

int homeInfoColour(const char* baseUrl) {
    std::string lower = orEmpty(baseUrl);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (lower.find(kProductionHost) != std::string::npos) return 1;
    if (lower.find("192.168") != std::string::npos) return 2;
    return 0;
}

void updateHomeBuildInfo() {
    const bool visible = !gSprite || gSprite->isVisible();
    destroyHomeBuildInfo();
    const plist::Elem main = config::getNumConfigs() > 0 ? config::get(0) : plist::Elem();
    const char* baseUrl = orEmpty(GSProtocol::getBaseURL());
    const char* accountId = account_new::getAccountId().c_str();
    Render* render = Render::getInstance();
    if (!main.getElementByPath("game.disable_home_info").getBool(false) && render) {
        const HomeInfoFacts facts = {orEmpty(account_new::getControlParam("device_name")),
                                     baseUrl,
                                     accountId,
                                     perf_manager::getMemLevel(),
                                     perf_manager::getPerfLevel(),
                                     orEmpty(TextureLoader::getTextureExtension()),
                                     orEmpty(account_new::getControlParam("config_source"))};
        const SimpleString<256> text = homeInfoText(facts);
        const glm::vec2 screen = render->getScreenSize();
        gSprite = tools::createText(text.c_str(), int(screen.x), kLayer, math::Vec2{0.0f, 0.0f}, 4,
                                    "Arial-BoldMT", 12, 0xFFFFFFFFu, 0, 0, false);
        if (gSprite) {
            gSprite->setPosition(glm::vec2(0.0f, screen.y - gSprite->getSize().y));
            const int colour = homeInfoColour(baseUrl);
            if (colour == 1) gSprite->setColorRGBA(1, 0, 0, 1);
            if (colour == 2) gSprite->setColorRGBA(1, 1, 0, 1);
            gSprite->setVisible(visible);
        }
    }
    if (gLastAccountId != accountId || gLastBaseUrl != baseUrl) {
        gLastAccountId.assignTruncated(accountId);
        gLastBaseUrl.assignTruncated(baseUrl);
        SimpleString<512> link;
        game_tools::getAdminPanelUrl(&link);
        KIV_LOG_INFO("Link to admin panel is '%s'\n", link.c_str());
    }
}

void _resetHomeInfo() {
    gLastAccountId.clear();
    gLastBaseUrl.clear();
}

void destroyHomeBuildInfo() {
    Sprite::remove(gSprite);
    gSprite = nullptr;
}

void setHomeInfoVisible(bool visible) {
    if (gSprite) gSprite->setVisible(visible);
}

void onHomeInfoInput(const void* data) {
    const auto* input = static_cast<const app::InputEvent*>(data);
    if (!kDeveloperBuild || !input || !gSprite || !gSprite->isVisible()) return;
    if (input->type != app::ieTouchBegan || input->numTouches != 1 || !(input->modifiers & app::kModCtrl))
        return;
    if (!isInside(*gSprite, input->touches[0])) return;
    SimpleString<512> link;
    game_tools::getAdminPanelUrl(&link);
    platform::openURL(link.c_str());
}

} // namespace root
