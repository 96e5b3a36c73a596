// The resource loader's worker on the platform's shared OpenGL context (runs under Xvfb).
#include "native/core/file.h"
#include "native/core/platform.h"
#include "native/resources/resource_loader.h"
#include "platform/kiv_win32.h"
#include "platform/kiv_window.h"
#include "tests/native/resources/resource_loader_harness.h"
#include "tests/platform/platform_test_util.h"

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace resource_loader_context_test {

namespace {

std::mutex gMutex;
std::vector<GLuint> gTextures;
bool gMadeWithoutContext = false;

// An atlas load that uploads a 1x1 texture on whatever context the loading thread has current.
bool loadTexture(const char* name, const char*, int, void**) {
    loader_test::kinds().record("load", name);
    if (!SDL_GL_GetCurrentContext()) {
        std::lock_guard<std::mutex> lock(gMutex);
        gMadeWithoutContext = true;
        return false;
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const uint32_t pixel = 0xff00ff00;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
    glFinish();
    std::lock_guard<std::mutex> lock(gMutex);
    gTextures.push_back(texture);
    return texture != 0;
}

bool unloadTexture(const char*, const char*, int, void*) {
    return true;
}

bool rendererExists() {
    return true;
}

class LoaderContextTest : public loader_test::LoaderTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(kiv_window::init("test", nullptr, 960, 640, 32, false));
        platform_test::drainEvents();
        LoaderTest::SetUp();
        kiv_win32::installHooks();
        resource_loader::setTypeHandlers(resource_loader::rtAtlas, {&loadTexture, &unloadTexture});
        resource_loader::setRendererQuery(&rendererExists);
        gTextures.clear();
        gMadeWithoutContext = false;
    }
    void TearDown() override {
        LoaderTest::TearDown();
        for (GLuint texture : gTextures)
            glDeleteTextures(1, &texture);
        kiv_window::destroy();
        platform_test::drainEvents();
    }
};

TEST_F(LoaderContextTest, WorkerLoadsOnTheSharedContextAndTheMainThreadSeesTheTextures) {
    for (const char* name : {"a", "b", "c"})
        resource_loader::wantLoaded(resource_loader::rtAtlas, name, "atlases", file::stData);
    resource_loader::processResourcesAsync();
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(events.loaded, std::vector<int>{0});
    EXPECT_FALSE(gMadeWithoutContext);
    ASSERT_EQ(gTextures.size(), 3u);
    // The main thread's render context is still current and shares the worker's objects.
    EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);
    for (GLuint texture : gTextures)
        EXPECT_EQ(glIsTexture(texture), GL_TRUE) << texture;
    const std::vector<loader_test::Call> calls = loader_test::kinds().snapshot();
    ASSERT_EQ(calls.size(), 3u);
    for (const loader_test::Call& call : calls)
        EXPECT_FALSE(call.onMainThread) << call.name;

    // A second run binds the context again on its new thread.
    resource_loader::wantLoaded(resource_loader::rtAtlas, "d", "atlases", file::stData);
    events.loaded.clear();
    resource_loader::processResourcesAsync();
    ASSERT_TRUE(runUntilLoaded());
    EXPECT_EQ(gTextures.size(), 4u);
    EXPECT_FALSE(gMadeWithoutContext);
}

} // namespace

} // namespace resource_loader_context_test
