/*
 * Owns the Direct3D interface and device and drives them for the renderer. The constructor
 * publishes the device with setDevice, and everything else, meshes, shaders and textures included,
 * fetches it with getDevice. Construction cannot report failure, so it leaves a null pointer
 * behind that initInstance turns into false. The presentation parameters are kept as a member
 * because a later size change resets the device with the same set. Several setters compare with
 * remembered values first and send only real changes to the device.
 */
#include "native/graphics/render/dx9/render_dx.h"

#include "native/core/log.h"
#include "native/core/platform.h"

using namespace dx9;

namespace {

// Shared by the whole file and not held per object, so one RenderDX is expected to exist at a
// time.
Direct3D9* gD3D = nullptr;
constexpr uint32_t gD3DClearColor = 0;

// Indexed by the src and dst that blendFactors returns, so the order must follow the engine's
// blend factor enum.
const uint32_t kBlendFactors[numBlendFactors] = {D3DBLEND_ZERO,      D3DBLEND_ONE,
                                                 D3DBLEND_SRCALPHA,  D3DBLEND_INVSRCALPHA,
                                                 D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR};

// Only 1 selects point sampling; other values give linear.
uint32_t filterOf(int filter) {
    return filter == 1 ? D3DTEXF_POINT : D3DTEXF_LINEAR;
}

} // namespace

RenderDX::RenderDX() {
    gD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!gD3D) {
        KIV_LOG_ERROR("FATAL ERROR: Can't initialised DirectX9 interface! SDK_version = %d\n",
                      int(D3D_SDK_VERSION));
        platform::showMessageBox("FATAL ERROR!", "Can't initialised DirectX9 interface!", nullptr);
        return;
    }
    mPresentParams.BackBufferCount = 1;
    // In windowed mode an unknown format makes the runtime use the current display format.
    mPresentParams.BackBufferFormat = D3DFMT_UNKNOWN;
    mPresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    // With DISCARD the back buffer's contents are undefined after Present, so a frame cannot build
    // on the previous one; beginFrame clears the target.
    mPresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    mPresentParams.Windowed = 1;
    // The runtime makes the depth surface itself and makes it again on Reset, so no code here has
    // to release or resize it.
    mPresentParams.EnableAutoDepthStencil = 1;
    mPresentParams.AutoDepthStencilFormat = D3DFMT_D24S8;
    mPresentParams.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    Device9* device = nullptr;
    // The multithreaded flag makes the runtime serialise device calls coming from different
    // threads.
    const HRESULT hr = gD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, nullptr,
                                          D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                          &mPresentParams, &device);
    if (failed(hr)) {
        KIV_LOG_ERROR("FATAL ERROR: Can't create D3D Device! HRESULT ERROR = '%s'\n", errorText(hr));
        platform::showMessageBox("FATAL ERROR!", "Can't create D3D Device!", nullptr);
        // Makes sure null is published below, whatever the failed call left in the pointer.
        device = nullptr;
    }
    setDevice(device);
}

RenderDX::~RenderDX() {
    // The device goes before the interface that made it, and the shared pointer is cleared so that
    // later getDevice callers see null.
    if (Device9* device = getDevice()) device->Release();
    setDevice(nullptr);
    if (gD3D) gD3D->Release();
    gD3D = nullptr;
}

bool RenderDX::initInstance() {
    if (!Render::initInstance() || !gD3D || !getDevice()) return false;
    // setDefaultStates uses the device without a null check, so the test above must come first.
    setDefaultStates();
    return true;
}

// Runs at start and again after each Reset, which puts render and sampler states back to
// Direct3D's own defaults. The filters come from the members, so a chosen filter outlives a reset.
void RenderDX::setDefaultStates() {
    Device9* device = getDevice();
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, filterOf(mMinFilter));
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, filterOf(mMagFilter));
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

void RenderDX::beginFrame() {
    Render::beginFrame();
    if (Device9* device = getDevice()) {
        device->BeginScene();
        // Clears colour only; depth is cleared on request by setDepthTest.
        device->Clear(0, nullptr, D3DCLEAR_TARGET, gD3DClearColor, 1.0f, 0);
    }
}

void RenderDX::endFrame() {
    Render::endFrame();
    if (Device9* device = getDevice()) {
        // The scene must be closed before the frame is presented.
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

void RenderDX::setViewport(int width, int height) {
    if (Device9* device = getDevice()) {
        // The stored size starts at 0 x 0, so a first call with 800 x 600 resets the device, and
        // repeating that size sets only the viewport.
        if (uint32_t(width) != mPresentParams.BackBufferWidth ||
            uint32_t(height) != mPresentParams.BackBufferHeight) {
            mPresentParams.BackBufferWidth = uint32_t(width);
            mPresentParams.BackBufferHeight = uint32_t(height);
            device->Reset(&mPresentParams);
            setDefaultStates();
        }
        const D3DVIEWPORT9 viewport = {0, 0, uint32_t(width), uint32_t(height), 0.0f, 100.0f};
        device->SetViewport(&viewport);
    }
    // Called even without a device, so the base class still learns the size.
    Render::setViewport(width, height);
}

void RenderDX::setTextureFilter(int minFilter, int magFilter) {
    Device9* device = getDevice();
    if (!device || (minFilter == mMinFilter && magFilter == mMagFilter)) return;
    if (minFilter != mMinFilter) {
        device->SetSamplerState(0, D3DSAMP_MINFILTER, filterOf(minFilter));
        mMinFilter = minFilter;
    }
    if (magFilter != mMagFilter) {
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, filterOf(magFilter));
        mMagFilter = magFilter;
    }
    // The remembered mode starts as WRAP, so the first filter change also sends CLAMP; later
    // changes skip this block.
    if (mSamplerAddressMode != D3DTADDRESS_CLAMP) {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        mSamplerAddressMode = D3DTADDRESS_CLAMP;
    }
}

void RenderDX::setBlendMode(int kind) {
    Device9* device = getDevice();
    if (!device || kind == mBlendMode) return;
    const BlendFactors factors = blendFactors(kind);
    // The table has already translated the factors: setBlendFunc expects Direct3D values, and
    // going through it keeps its remembered pair up to date.
    setBlendFunc(int(kBlendFactors[factors.src]), int(kBlendFactors[factors.dst]));
    const bool blending = kind != bmOpaque;
    if (blending != mAlphaBlendEnabled) {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, blending ? 1 : 0);
        mAlphaBlendEnabled = blending;
    }
    mBlendMode = kind;
}

void RenderDX::setBlendFunc(int src, int dst) {
    Device9* device = getDevice();
    if (!device || (src == mBlendSrc && dst == mBlendDst)) return;
    device->SetRenderState(D3DRS_SRCBLEND, uint32_t(src));
    device->SetRenderState(D3DRS_DESTBLEND, uint32_t(dst));
    mBlendSrc = src;
    mBlendDst = dst;
}

// Nothing is remembered here, so the state is sent on every call. A depth of 1.0 is the far end of
// the range.
void RenderDX::setDepthTest(bool enable, bool clear) {
    Device9* device = getDevice();
    if (!device) return;
    device->SetRenderState(D3DRS_ZENABLE, enable ? 1 : 0);
    if (clear) device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void RenderDX::setDepthWrite(bool enable) {
    Device9* device = getDevice();
    if (!device || enable == mDepthWrite) return;
    device->SetRenderState(D3DRS_ZWRITEENABLE, enable ? 1 : 0);
    mDepthWrite = enable;
}

// CCW drops triangles whose corners run counterclockwise on screen, so clockwise ones count as
// front faces.
void RenderDX::setCulling(bool enable) {
    if (Device9* device = getDevice())
        device->SetRenderState(D3DRS_CULLMODE, enable ? D3DCULL_CCW : D3DCULL_NONE);
}
