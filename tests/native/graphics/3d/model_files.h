// A renderer on the recording Direct3D 9 device whose data storage is a fresh temporary folder,
// for loading model files written by the test.
#pragma once

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace test {

class ModelFilesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        file::Setup setup = {};
        for (int i = 0; i < file::numStorageTypes; ++i)
            setup.roots[i] = "";
        setup.roots[file::stData] = dir.path().c_str();
        setup.mainArchivePath = "";
        setup.patchArchivePath = "";
        file::init(setup);
        event::init();
        ASSERT_TRUE(Render::init(raDirectX9));
        Render::getInstance()->setViewport(64, 64);
    }
    void TearDown() override {
        Render::shutdown();
        event::shutdown();
        file::shutdown();
        dx9::recorder::reset();
    }
    // Writes a file of the data storage, making its folders.
    void write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir.file(path)).parent_path());
        dir.write(path, text);
    }

    TempDir dir;
};

} // namespace test
