/*
 * Helpers shared by the game code: a deferred game restart, server time, plist loading with error
 * reports, angle arithmetic, the admin panel link and the building of sprite animations from
 * numbered materials. They are mostly independent of each other. Two pieces of state outlive a
 * call: the pending restart, which makes further requests collapse into one, and the admin hosts,
 * which must be set before the link can be adapted to them. Functions with an out parameter and a
 * bool result write it only when they return true.
 */
#include "sources/tools/game_tools/game_tools.h"

#include "native/app/app.h"
#include "native/common/account_new.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/plist/document.h"
#include "native/core/time.h"
#include "native/core/vary.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/network/analytics/game_analytics.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/tools/indexed_name.h"
#include "sources/gameapi/profile/profile.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace game_tools {

namespace {

// Runs the profile's restart once and leaves the queue.
class GameRestartCaller : public Vary {
public:
    // Returning true keeps the caller queued, so the restart waits until the application is
    // active; false ends its work.
    bool update(float) override {
        if (!app::isActive()) {
            KIV_LOG_INFO("wait\n");
            return true;
        }
        // Cleared before the hook runs, so a restart requested from inside the hook is scheduled
        // anew instead of being dropped as a duplicate.
        gScheduled = nullptr;
        gameAPI::profile::runRestartGameHook();
        return false;
    }
    void destroy() override { delete this; }
    ~GameRestartCaller() override {
        // Covers a caller destroyed before it ran: a stale pointer here would make restartGame
        // ignore all further requests.
        if (gScheduled == this) gScheduled = nullptr;
    }
    static GameRestartCaller* gScheduled;
};

GameRestartCaller* GameRestartCaller::gScheduled = nullptr;

AdminPanelHosts gAdminHosts = {"", "", ""};

// Every occurrence of from in text replaced by to.
std::string replaceAll(std::string text, const char* from, const char* to) {
    const size_t length = std::strlen(from);
    // The search resumes behind the inserted text. Otherwise replacing "://" with "://admin-"
    // would find its own result again and never end. An empty from leaves the text as it is.
    for (size_t at = text.find(from); length && at != std::string::npos;
         at = text.find(from, at + std::strlen(to)))
        text.replace(at, length, to);
    return text;
}

// Corrects by one turn at most, which suffices for inputs from -540 to 540: 190 becomes -170. Both
// 180 and -180 stay as they are.
float wrapDegrees(float angle) {
    if (angle > 180.0f) return angle - 360.0f;
    if (angle < -180.0f) return angle + 360.0f;
    return angle;
}

} // namespace

void restartGame() {
    if (GameRestartCaller::gScheduled) return;
    auto* caller = new GameRestartCaller();
    // The restart is queued instead of run here, so the caller's own code finishes first. Only
    // when the queue is missing does the hook run inside this call.
    if (!vary::add(caller, gameAPI::profile::kRootVaryQueue)) {
        KIV_LOG_ERROR("restartGame(): the root queue is missing, the game restarts at once.\n");
        delete caller;
        gameAPI::profile::runRestartGameHook();
        return;
    }
    // Set only after the queue took the caller; the failure path above deletes an object that was
    // never published.
    GameRestartCaller::gScheduled = caller;
}

bool isRestartScheduled() {
    return GameRestartCaller::gScheduled != nullptr;
}

int64_t getServerTime() {
    // Until a first server time has arrived, the device's clock stands in, so the value can jump
    // when the server's time takes over.
    return GSProtocol::getServerTimeLastUpdate() != 0 ? GSProtocol::getServerTimeCurrent()
                                                      : kiv_time::getSecondsSince1970();
}

plist::Element* loadPlistFromMemory(const void* data, uint32_t size, plist::Allocator* allocator,
                                    const char* what, const char* file, int line) {
    if (plist::Element* root = plist::load(data, size, allocator)) return root;
    // The temporary report lives until the end of this statement, long enough for c_str() to be
    // read during the call.
    game_analytics::trackException("plist_load", plistLoadReport(what, file, line).c_str(), false);
    return nullptr;
}

SimpleString<512> plistLoadReport(const char* what, const char* file, int line) {
    const char* name = file ? file : "";
    // Keeps the part after the last slash: "data/ui/a.cpp" gives "a.cpp". The search skips the
    // first character, so "/a.cpp" stays whole.
    if (*name)
        if (const char* slash = std::strrchr(name + 1, '/')) name = slash + 1;
    SimpleString<512> text;
    text.formatTruncated("%s:%d, %s", name, line, what ? what : "");
    return text;
}

bool rotateTowards(float from, float to, float step, float* out) {
    const float difference = std::fabs(to - from);
    // Differences of 360 and 720 are the same direction, and up to 0.01 degrees counts as arrived.
    // These cases and non-finite input return false and leave out untouched.
    if (!std::isfinite(difference) || difference == 360.0f || difference == 720.0f || difference <= 0.01f)
        return false;
    // Only the size of step matters; the direction comes from the two angles.
    const float signedStep = from < to ? std::fabs(step) : -std::fabs(step);
    float angle = to;
    // A gap smaller than the step lands exactly on to: 10 towards 12 with step 5 gives 12. A gap
    // above 180 is shorter the other way round: from 170 to -170 the difference is 340 and the
    // signed step -5, so the angle becomes 175.
    if (difference >= std::fabs(step)) angle = difference > 180.0f ? from - signedStep : from + signedStep;
    *out = wrapDegrees(angle);
    return true;
}

bool rotateVectorTowards(glm::vec2 from, glm::vec2 to, float step, glm::vec2* out) {
    constexpr float kDegrees = 57.29578f;
    float angle = 0.0f;
    // Only directions count: the step is in degrees, the inputs' lengths are ignored and the
    // result has length 1. A zero vector is taken as angle 0.
    if (!rotateTowards(std::atan2(from.y, from.x) * kDegrees, std::atan2(to.y, to.x) * kDegrees, step,
                       &angle))
        return false;
    *out = glm::vec2(std::cos(angle / kDegrees), std::sin(angle / kDegrees));
    return true;
}

bool showMessageBox(const char* title, const char* text, platform::MessageBoxCallback onClose) {
    return platform::showMessageBox(title, text, onClose);
}

void setAdminPanelHosts(const AdminPanelHosts& hosts) {
    // The pointers are kept, not the characters, so the caller's strings must live as long as
    // links are built. Null becomes empty, which getAdminPanelUrl reads as not set.
    gAdminHosts = {hosts.domain ? hosts.domain : "", hosts.gameHost ? hosts.gameHost : "",
                   hosts.adminHost ? hosts.adminHost : ""};
}

void getAdminPanelUrl(SimpleString<512>* out) {
    std::string url = GSProtocol::getBaseURL() ? GSProtocol::getBaseURL() : "";
    // The closing slash is needed twice: to match the game host below and to join the path at the
    // end.
    if (url.empty() || url.back() != '/') url += '/';
    // Addresses outside the configured domain, or containing ".dev.", keep their host and only get
    // the path appended.
    if (*gAdminHosts.domain && url.find(gAdminHosts.domain) != std::string::npos &&
        url.find(".dev.") == std::string::npos) {
        // Including the slash makes the match end where the host ends, so a longer name that
        // merely begins with the game host is not taken for it.
        const std::string gameHost = std::string(gAdminHosts.gameHost) + "/";
        const size_t at = *gAdminHosts.gameHost ? url.find(gameHost) : std::string::npos;
        if (at != std::string::npos) {
            // One character less than the match, so the slash stays in place behind the admin
            // host.
            url.replace(at, gameHost.size() - 1, gAdminHosts.adminHost);
        } else {
            url = replaceAll(url, "://", "://admin-");
            url = replaceAll(url, ".dev", "");
        }
    }
    const char* account = account_new::hasAccountId() ? account_new::getAccountId().c_str() : "null";
    out->formatTruncated("%sstar_base/players/%s/player_info", url.c_str(), account);
}

// Maps radians to one of count equal sectors, starting at angle 0. With count 8, a quarter turn is
// 0.25 and gives 2; minus a quarter turn is wrapped from -0.25 to 0.75 and gives 6.
int rotationToIntRange(float angle, int count) {
    if (count < 1 || !std::isfinite(angle)) return 0;
    const float turns = angle / 2.0f / 3.1415927f;
    const float wrapped = turns - std::floor(turns);
    if (wrapped >= 1.0f) return 0; // a turn a rounding short of whole
    // In double, a fraction below 1 keeps the product below count for every int count.
    const int sector = int(double(wrapped) * double(count));
    return sector < count ? sector : count - 1;
}

// Collects the materials named by the format for first to last and returns the index of the stored
// frames, or -1 when the format is bad or no frame was found. A negative first means 1. A negative
// last means an open end: it loads until a material is missing or kMaxAnimFrames is reached.
int _loadAnimFrames(const char* nameFormat, int first, int last, bool pingPong, bool ignoreNonExistentMats,
                    AnimFramesError* error) {
    const auto addError = [error](const char* format, const char* text) {
        if (error) error->appendFormatTruncated(format, text);
    };
    std::string name;
    // A trial run with number 0 that checks the format once, so the loop below can ignore the
    // result.
    if (tools::formatIndexedName(nameFormat, 0, &name) < 0) {
        KIV_LOG_WARNING("_loadAnimFrames: '%s' is no frame name format\n",
                        nameFormat ? nameFormat : "(null)");
        addError("_loadAnimFrames() '%s' is no frame name format\n", nameFormat ? nameFormat : "(null)");
        return -1;
    }
    // 64-bit counters, because stepping past a last of INT32_MAX would overflow an int.
    const int64_t from = first < 0 ? 1 : first;
    const int64_t to = last < 0 ? kMaxAnimFrames : last;
    // A last below first counts down: 3 to 1 loads 3, 2, 1.
    const int64_t step = last < 0 || to >= from ? 1 : -1;
    std::array<Material*, kMaxAnimFrames> frames;
    int numFrames = 0;
    for (int64_t n = from; (step > 0 ? n <= to : n >= to) && numFrames < kMaxAnimFrames; n += step) {
        tools::formatIndexedName(nameFormat, int(n), &name);
        Material* material = Material::get(name.c_str());
        if (!material) {
            // A gap in a closed range is reported as an error unless the caller allows it; with an
            // open end it is the normal finish. Either way loading stops here and the frames found
            // so far are used.
            if (!ignoreNonExistentMats && last >= 0) {
                addError("_loadAnimFrames() Couldn't find material with name '%s'(ignoreNonExistentMats is "
                         "false)\n",
                         name.c_str());
                KIV_LOG_ERROR("Couldn't find material with name '%s'\n", name.c_str());
                KIV_REPORT_MSG(false, "mat || last < 0");
            }
            addError("_loadAnimFrames() Couldn't find material with name '%s'\n", name.c_str());
            break;
        }
        frames[size_t(numFrames++)] = material;
    }
    if (numFrames == 0) {
        if (error) error->appendTruncated("_loadAnimFrames() numFrames is zero.\n");
        return -1;
    }
    if (pingPong) {
        const int forward = numFrames;
        // Starts at the frame before the last, so the turning point is not doubled: A B C D
        // becomes A B C D C B A, 7 frames or 2 * 4 - 1. The array's size bounds the way back too,
        // and a cut is only logged.
        for (int i = forward - 2; i >= 0 && numFrames < kMaxAnimFrames; --i)
            frames[size_t(numFrames++)] = frames[size_t(i)];
        if (numFrames < 2 * forward - 1)
            KIV_LOG_WARNING("_loadAnimFrames: the way back of '%s' is cut at %d frames\n", nameFormat,
                            numFrames);
    }
    const int storage = AnimSprite::addFramesStorage(frames.data(), numFrames);
    if (storage < 0 && error)
        error->appendTruncated("_loadAnimFrames() Couldn't add frames to storage, limit is reached!\n");
    return storage;
}

} // namespace game_tools
