// The graphics types of the resource loader (atlases and materials) loaded by its worker, on the
// recording Direct3D 9 device. The thread-sanitizer build runs these tests too.
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "tests/native/graphics/material_loader_fixture.h"

namespace material_loader_test {

class RecordingDeviceLoader : public material_loader::MaterialLoaderFixture {
protected:
    void startRenderer() override { ASSERT_TRUE(Render::init(raDirectX9)); }
    void stopRenderer() override {
        Render::shutdown();
        dx9::recorder::reset();
    }
};

TEST_F(RecordingDeviceLoader, TheWorkerLoadsAtlasesAndMaterialsAndItsErrorsReachTheMainThread) {
    loadOnTheWorker([] {});
}

} // namespace material_loader_test
