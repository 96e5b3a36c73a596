/*
 * Starts the program, connects the engine to the platform functions, runs single frames and takes
 * everything down again. main creates the window, prepareToStart installs the hooks and
 * initializes the engine, and the message loop receives tick and onWindowMessage as callbacks.
 * Through the hooks the engine reaches this layer by plain function pointers. Teardown stands in
 * main after the loop, ordered so that the engine still exists for the last calls that need it.
 */
#include "platform/kiv_win32.h"

#include "native/app/app.h"
#include "native/common/purchase_center/purchase_center.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/time.h"
#include "native/graphics/render.h"
#include "native/graphics/textureloader.h"
#include "native/tools/profiler.h"
#include "platform/controls/kiv_text_field.h"
#include "platform/device_facts.h"
#include "platform/device_id.h"
#include "platform/kiv_window.h"
#include "platform/loading_screen.h"
#include "platform/loading_window.h"
#include "platform/local_files.h"
#include "platform/message_box.h"
#include "platform/shell.h"
#include "platform/window_messages.h"

#include <csignal>
#include <cstring>

namespace kiv_win32 {
namespace {

constexpr int kColorBits = 32;
const char* const kFolders[] = {"documents", "cache", "public_documents", "storage"};

// True from the successful window creation until teardown has finished, so it also covers loading
// and shutdown unless _setStarted changes it.
bool gStarted = false;
int64_t gFrameClock = 0;

// strncpy writes no terminator when the value fills the field, so the last byte is set by hand;
// longer paths are cut.
void copyPath(char (&field)[app::kPathSize], const char* value) {
    strncpy(field, value, app::kPathSize - 1);
    field[app::kPathSize - 1] = 0;
}

app::StartupInfo makeStartupInfo(const DeviceId& deviceId) {
    app::StartupInfo info;
    // Every field the platform does not fill stays zero or empty.
    memset(static_cast<void*>(&info), 0, sizeof info);
    // Guarantees at compile time that the longest id and its terminator fit the record, which the
    // unchecked memcpy below relies on. An empty id copies just the terminator.
    static_assert(DeviceId::maxLength() < app::kIdSize);
    memcpy(info.deviceId, deviceId.c_str(), deviceId.length() + 1);
    findResourcesFolder(info.resourcesPath, sizeof info.resourcesPath); // logged either way
    copyPath(info.documentsPath, "documents");
    copyPath(info.cachePath, "cache");
    copyPath(info.publicDocumentsPath, "public_documents");
    copyPath(info.storagePath, "storage");
    info.renderApi = kiv_window::isDirectX() ? app::kRenderApiDirect3D9 : app::kRenderApiOpenGL;
    info.screenScale = 1.0f;
    info.inputScale = 1.0f;
    return info;
}

// The hook takes no argument, so this function and the next one split makeContextCurrent's flag
// into two calls.
bool acquireLoaderContext() {
    return kiv_window::makeContextCurrent(true);
}

bool releaseLoaderContext() {
    return kiv_window::makeContextCurrent(false);
}

// The bridge hands on one more trailing flag than the field takes.
bool showTextField(int x, int y, int width, int height, const char* fontName, int fontSize, int maxLength,
                   const char* text, const char* holder, int32_t textColor,
                   platform::TextFieldListener* listener, int keyboardType, bool centered, bool reserved,
                   bool capitalize, bool) {
    return kiv_text_field::open(x, y, width, height, fontName, fontSize, maxLength, text, holder, textColor,
                                listener, keyboardType, centered, reserved, capitalize);
}

} // namespace

// Most hooks point straight at existing functions; the text field and the loader context go
// through the adapters above because their signatures differ.
void installHooks() {
    platform::setCloseLoadingWindowCallback(&closeLoadingWindow);
    platform::setSetLoadingProgressCallback(&setLoadingProgress);
    platform::setShowMessageBoxCallback(&showMessageBox);
    platform::setShowDialogCallback(&notImplemented);
    platform::setOpenURLCallback(&openURL);
    platform::setShowTextFieldCallback(&showTextField);
    platform::setHideTextFieldCallback(&kiv_text_field::close);
    platform::setSendMailCallback(&sendMail);
    platform::setGetNetworkTypeCallback(&getNetworkType);
    platform::setTerminateAppCallback(&quit);
    platform::setGetParamCallback(&getParam);
    platform::setShowActivityIndicatorCallback(&showWaitBox);
    platform::setGetLanguageCallback(&getLanguage);
    platform::setAcquireLoaderContextCallback(&acquireLoaderContext);
    platform::setReleaseLoaderContextCallback(&releaseLoaderContext);
    platform::setGetTotalMemoryCallback(&getTotalMemory);
    platform::setGetCpuFrequencyCallback(&getCpuFrequency);
    platform::setGetFreeSpaceCallback(&getFreeSpace);
    platform::setIsFullScreenCallback(&kiv_window::isFullScreen);
    platform::setSetFullScreenCallback(&kiv_window::setFullScreen);
    platform::setGenerateUUIDCallback(&generateUUID);
}

int main(const char* caption, int width, int height, int minWidth, int minHeight, RootInitFunc rootInit,
         ExitFunc onExit) {
    // A write to a peer that has gone fails with EPIPE, as it does on Windows, instead of ending
    // the program: the chat's sends (libstrophe's, and OpenSSL's under them) do not ask for that.
    signal(SIGPIPE, SIG_IGN);
    // Without a window the program ends here with 0, before hooks, folders or the engine exist, so
    // there is nothing to take down.
    if (!kiv_window::init(caption, nullptr, width, height, kColorBits, false)) return 0;
    SDL_SetWindowMinimumSize(kiv_window::getWindow(), minWidth, minHeight);
    gStarted = true;
    showLoadingWindow();
    prepareToStart(width, height, rootInit);
    const int exitCode = kiv_window::runMessageLoop(&tick, &onWindowMessage);
    app::setRunLoopEnded(true);
    // An open field tells its listener the final text: the game and the engine must still be there.
    kiv_text_field::shutdown();
    clearLoadingScreen();
    // The caller's exit function runs before app::shutdown, so it can still use the engine.
    if (onExit) onExit();
    app::shutdown();
    showWaitBox(false);
    reapOpeners();
    gStarted = false;
    return exitCode;
}

void prepareToStart(int width, int height, RootInitFunc rootInit) {
    TextureLoader::setTextureExtension(".dds");
    KIV_LOG_INFO("Device specific texture extension is '.dds'\n");
    // The hooks are set before app::init, so the engine can already call the platform while it
    // initializes.
    installHooks();
    for (const char* folder : kFolders)
        if (!isDirectoryExists(folder)) createDirectory(folder);
    // The id file lies in "documents", so the folders must exist before an id can be saved.
    const DeviceId deviceId = obtainDeviceId();
    app::init(makeStartupInfo(deviceId));
    if (Render* render = Render::getInstance()) render->setViewport(width, height);
    kiv_text_field::init(height);
    purchase_center::init();
    // A window that is already active is announced here, now that app::init has run.
    if (kiv_window::isActive()) app::onActivate();
    if (rootInit) rootInit();
    // Taken last, so the time spent loading does not count as part of the first frame.
    gFrameClock = kiv_time::getPerformanceCounter();
}

void tick() {
    profiler::beginFrame();
    // The clock is passed both as the start and as the place for the new reading, so consecutive
    // frames measure from one another. 16 ms become a dt of 0.016 seconds.
    const double elapsedMs = kiv_time::getElapsedMsSince(gFrameClock, &gFrameClock);
    const float dt = float(0.001 * elapsedMs);
    app::update(dt);
    updateLoadingScreen();
    app::render();
    kiv_window::swapBuffers();
    profiler::endFrame();
    updateLoadingAnimation(dt);
}

// Only posts the request; the teardown is left to main once the loop has returned.
void quit() {
    kiv_window::postQuitMessage(0);
}

bool isStarted() {
    return gStarted;
}

void _setStarted(bool started) {
    gStarted = started;
}

} // namespace kiv_win32
