// The resource loader's worker loading atlases and materials through the renderer's handlers: the
// fixture and the case every back end runs (the recording Direct3D 9 device in the graphics tests,
// OpenGL on the window's shared loader context in the platform tests). The thread-sanitizer build
// runs both.
#pragma once

#include "native/core/app_state.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"
#include "native/resources/resource_loader.h"
#include "tests/native/graphics/image_files.h"
#include "tests/support/data_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace material_loader {

using test::Bytes;

// What the receiver of an atlas error saw: the error, its thread, and whether a material it asked
// for the way a script's Material_createMaterial does came.
struct ErrorSeen {
    std::string error;
    bool onMainThread;
    bool materialMade;
};
inline std::vector<ErrorSeen> gSeen;
inline std::thread::id gMainThread;

inline void onAtlasError(uint8_t, void* data) {
    const auto* error = static_cast<const Material::AtlasError*>(data);
    resource_loader::loadInstantly(resource_loader::rtMaterial, "pic.png", "img", file::stData);
    Material* made = Material::get("pic.png");
    gSeen.push_back({std::to_string(error->code) + ":" + error->text.c_str(),
                     std::this_thread::get_id() == gMainThread, made != nullptr});
    resource_loader::unloadInstantly(resource_loader::rtMaterial, "pic.png", "img", file::stData);
}

// The engine modules the loader runs on and a renderer of the back end a test program chooses, with
// the resources (stData) in a fresh folder.
class MaterialLoaderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        test::startFilesAt(dir.path().c_str());
        event::init();
        plist::init();
        vary::init();
        vary::QueueInfo info = {24, 0.01f, 0.05f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, info));
        task::init();
        app::setRunState(1, true);
        startRenderer(); // registers the atlas and material handlers
        if (HasFatalFailure()) return;
        resource_loader::init();
        std::filesystem::create_directories(dir.file("atlas"));
        std::filesystem::create_directories(dir.file("img"));
    }
    void TearDown() override {
        resource_loader::shutdown();
        stopRenderer();
        app::setRunState(0, false);
        task::shutdown();
        vary::shutdown();
        event::shutdown();
        file::shutdown();
    }
    virtual void startRenderer() = 0;
    virtual void stopRenderer() = 0;
    void putImage(const std::string& name, uint32_t w, uint32_t h) {
        const Bytes png = test::makeRgbaPng(w, h, Bytes(size_t(w) * h * 4, 0x80));
        dir.write(name, std::string(png.begin(), png.end()));
    }
    void putAtlas(const std::string& name, const std::vector<std::string>& frames) {
        putImage("atlas/" + name + ".png", 8, 8);
        std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            "<key>frames</key><dict>";
        for (const std::string& frame : frames)
            plist += "<key>" + frame +
                     "</key><dict><key>x</key><integer>0</integer><key>y</key><integer>0</integer>"
                     "<key>w</key><integer>4</integer><key>h</key><integer>4</integer></dict>";
        plist += "</dict><key>meta</key><dict><key>width</key><integer>8</integer><key>height</key>"
                 "<integer>8</integer></dict></dict></plist>\n";
        dir.write("atlas/" + name + ".plist", plist);
    }
    // Frames until the loader announces the end of its run. The bound only keeps a hung loader
    // from hanging the run.
    bool runUntilLoaded() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!loaded) {
            if (std::chrono::steady_clock::now() > end) return false;
            vary::update(0.02f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static inline bool loaded = false;
    test::TempDir dir;
    // The worker loads under a record's lock; the errors it meets reach their receivers on the main
    // thread after the record is left, where a receiver may load a material of its own. Checks is
    // called with the loads in place, before they are unloaded.
    void loadOnTheWorker(const std::function<void()>& checks) {
        putAtlas("ui", {"a", "b"});
        putAtlas("more", {"c"});
        putImage("img/pic.png", 4, 4);
        putImage("img/own.png", 4, 4);
        gSeen.clear();
        gMainThread = std::this_thread::get_id();
        loaded = false;
        auto onLoaded = [](uint8_t, void*) { loaded = true; };
        event::registerCallback(EVENT_RESOURCES_LOADED, onLoaded);
        event::registerCallback(EVENT_ATLAS_LOAD_ERROR, &onAtlasError);
        test::LogCapture log;
        using namespace resource_loader;
        wantLoaded(rtAtlas, "ui.png", "atlas", file::stData);
        wantLoaded(rtAtlas, "missing.png", "atlas", file::stData);
        wantLoaded(rtAtlas, "more.png", "atlas", file::stData);
        wantLoaded(rtMaterial, "own.png", "img", file::stData);
        processResourcesAsync();
        ASSERT_TRUE(runUntilLoaded());
        event::unregisterCallback(EVENT_ATLAS_LOAD_ERROR, &onAtlasError);
        event::unregisterCallback(EVENT_RESOURCES_LOADED, onLoaded);

        for (const char* name : {"a", "b", "c", "own.png"})
            EXPECT_NE(Material::get(name), nullptr) << name;
        EXPECT_EQ(getResourceState(rtAtlas, "ui.png", "atlas", file::stData), int(rsLoaded));
        EXPECT_EQ(getResourceState(rtMaterial, "own.png", "img", file::stData), int(rsLoaded));
        // The missing atlas fails on the worker and once more on the main thread after the run.
        ASSERT_EQ(gSeen.size(), 2u);
        for (const ErrorSeen& seen : gSeen) {
            EXPECT_EQ(seen.error, "0:missing.png");
            EXPECT_TRUE(seen.onMainThread);
            EXPECT_TRUE(seen.materialMade);
        }
        EXPECT_EQ(Material::get("pic.png"), nullptr);
        checks();
        wantAllUnloaded();
        processResourcesBlocking();
        EXPECT_EQ(Material::get("a"), nullptr);
        EXPECT_EQ(Material::get("own.png"), nullptr);
    }
};

} // namespace material_loader
