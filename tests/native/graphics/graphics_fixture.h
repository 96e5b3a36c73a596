// Fixtures of the renderer tests: the file module with stData at the repository's resources, the
// event manager, and a renderer of one API with a 64 x 64 viewport. The OpenGL one draws into the
// GL fixture's target; the Direct3D 9 one runs on the recording device. Also a recorder of the
// engine events and counting wrappers for entries of the GL table.
#pragma once

#include "tests/support/data_files.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/es/gl_api.h"
#include "native/graphics/render/shader.h"
#include "tests/support/gl_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace test {

// Engine events received while it lives, by id.
class EventLog : public event::Listener {
public:
    explicit EventLog(std::initializer_list<uint8_t> ids) : mIds(ids) {
        for (uint8_t id : mIds)
            event::registerListener(id, this);
    }
    ~EventLog() override {
        for (uint8_t id : mIds)
            event::unregisterListener(id, this);
    }
    void onEvent(uint8_t id, void*) override { received.push_back(id); }
    int count(uint8_t id) const { return int(std::count(received.begin(), received.end(), id)); }

    std::vector<uint8_t> received;

private:
    std::vector<uint8_t> mIds;
};

inline void startEngine() {
    static const std::string data = std::string(KIV_SOURCE_DIR) + "/resources.src";
    test::startDataFiles(data.c_str());
    event::init();
}

inline void stopEngine() {
    Render::shutdown();
    event::shutdown();
    file::shutdown();
    dx9::recorder::reset();
}

// A renderer on the recording Direct3D 9 device.
class DXRenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        startEngine();
        ASSERT_TRUE(Render::init(raDirectX9));
        render = Render::getInstance();
        render->setViewport(64, 64);
        dx9::recorder::clearCalls();
    }
    void TearDown() override { stopEngine(); }

    Render* render = nullptr;
};

// A renderer on OpenGL, drawing into the GL fixture's 64 x 64 target.
class GLRenderFixture : public GLFixture {
protected:
    void SetUp() override {
        GLFixture::SetUp();
        if (HasFatalFailure()) return;
        startEngine();
        ASSERT_TRUE(Render::init(raOpenGL));
        render = Render::getInstance();
        render->setViewport(kWidth, kHeight);
    }
    void TearDown() override {
        stopEngine();
        GLFixture::TearDown();
    }

    Render* render = nullptr;
};

// The OpenGL renderer with a shader that passes clip-space positions and colours through.
class GLFlatFixture : public GLRenderFixture {
protected:
    struct Vertex { // gVertexP4C4
        float x, y, z, w, r, g, b, a;
    };

    void SetUp() override {
        GLRenderFixture::SetUp();
        if (HasFatalFailure()) return;
        const char vs[] = "#version 130\nattribute vec4 position; attribute vec4 color; varying vec4 c;\n"
                          "void main() { gl_Position = position; c = color; }\n";
        const char ps[] = "varying vec4 c; void main() { gl_FragColor = c; }\n";
        const char* names[] = {"position", "color"};
        shader =
            Shader::createFromSource("flat", vs, sizeof(vs) - 1, ps, sizeof(ps) - 1, &gVertexP4C4, names, 2);
        ASSERT_NE(shader, nullptr);
        ASSERT_EQ(shader->getError(), seOk);
    }
    void TearDown() override {
        if (shader) shader->release();
        GLRenderFixture::TearDown();
    }

    Shader* shader = nullptr;
};

// Records the calls of some GL table entries as "name(args)" and passes them on.
class GLCallLog {
public:
    GLCallLog() {
        sLog = &calls;
        sReal = gGL;
        gGL.blendFunc = [](GLenum s, GLenum d) { add("blendFunc(0x%x, 0x%x)", s, d), sReal.blendFunc(s, d); };
        gGL.enable = [](GLenum cap) { add("enable(0x%x)", cap), sReal.enable(cap); };
        gGL.disable = [](GLenum cap) { add("disable(0x%x)", cap), sReal.disable(cap); };
        gGL.depthMask = [](GLboolean f) { add("depthMask(%d)", int(f)), sReal.depthMask(f); };
        gGL.clear = [](GLbitfield mask) { add("clear(0x%x)", mask), sReal.clear(mask); };
        gGL.texParameteri = [](GLenum t, GLenum p, GLint v) {
            add("texParameteri(0x%x, 0x%x)", p, unsigned(v)), sReal.texParameteri(t, p, v);
        };
    }
    ~GLCallLog() {
        gGL = sReal;
        sLog = nullptr;
    }
    GLCallLog(const GLCallLog&) = delete;
    GLCallLog& operator=(const GLCallLog&) = delete;

    std::vector<std::string> calls;

private:
    static void add(const char* format, unsigned a, unsigned b = 0) {
        char text[96];
        std::snprintf(text, sizeof(text), format, a, b);
        if (sLog) sLog->push_back(text);
    }
    static inline std::vector<std::string>* sLog = nullptr;
    static inline GLApi sReal{};
};

} // namespace test
