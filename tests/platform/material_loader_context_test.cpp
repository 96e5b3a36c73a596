// The graphics types of the resource loader (atlases and materials) loaded by its worker on OpenGL,
// on the main window's shared loader context (runs under Xvfb). The thread-sanitizer build runs
// it too.
#include "native/core/platform.h"
#include "native/graphics/render/es/texture_es.h"
#include "platform/kiv_window.h"
#include "tests/native/graphics/material_loader_fixture.h"

#include <atomic>

namespace material_loader_context_test {

std::atomic<int> gAcquired{0};
std::atomic<int> gReleased{0};

// The platform's loader-context hooks, counted.
bool acquire() {
    const bool bound = kiv_window::makeContextCurrent(true);
    if (bound) ++gAcquired;
    return bound;
}
bool release() {
    ++gReleased;
    return kiv_window::makeContextCurrent(false);
}
bool rendererExists() {
    return Render::getInstance() != nullptr;
}

class SharedContextLoader : public material_loader::MaterialLoaderFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(kiv_window::init("test", nullptr, 960, 640, 32, false));
        gAcquired = 0;
        gReleased = 0;
        platform::setAcquireLoaderContextCallback(&acquire);
        platform::setReleaseLoaderContextCallback(&release);
        resource_loader::setRendererQuery(&rendererExists);
        MaterialLoaderFixture::SetUp();
    }
    void TearDown() override {
        MaterialLoaderFixture::TearDown();
        resource_loader::setRendererQuery(nullptr);
        platform::setAcquireLoaderContextCallback(nullptr);
        platform::setReleaseLoaderContextCallback(nullptr);
        kiv_window::destroy();
    }
    void startRenderer() override { ASSERT_TRUE(Render::init(raOpenGL)); }
    void stopRenderer() override { Render::shutdown(); }
};

TEST_F(SharedContextLoader, TheWorkerLoadsAtlasesAndMaterialsAndItsErrorsReachTheMainThread) {
    loadOnTheWorker([] {
        // The worker's uploads are texture objects of the main thread's context too.
        for (const char* name : {"a", "c", "own.png"}) {
            const Material* material = Material::get(name);
            ASSERT_NE(material, nullptr) << name;
            const auto* texture = dynamic_cast<const TextureES*>(material->getTexture());
            ASSERT_NE(texture, nullptr) << name;
            EXPECT_EQ(glIsTexture(texture->getHandle()), GL_TRUE) << name;
        }
    });
    EXPECT_GE(gAcquired.load(), 1);
    EXPECT_EQ(gReleased.load(), gAcquired.load());
}

} // namespace material_loader_context_test
