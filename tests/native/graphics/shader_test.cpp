/*
 * Checks the shader registry and the shaders of both renderers, Direct3D through recorded calls
 * and OpenGL through a real driver. Creating a shader from source first registers it by name and
 * then builds its program; if the build fails the shader is still returned and registered, and
 * getError() tells why. Tests therefore look at the error instead of the pointer, and release the
 * shader in either case. The two APIs differ in their error codes and in the handle given for an
 * unknown uniform, which the tests pin down separately.
 */
#include "native/graphics/2d/ssi/ssi_sprite_batching.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/2d/ssi/ssi_sprite_default.h"
#include "native/graphics/2d/ssi/ssi_sprite_mesh.h"
#include "native/graphics/render/shader.h"
#include "native/graphics/2d/ssi/ssi_entity_default.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/log_capture.h"

#include <string>

namespace shader_test {

using Calls = std::vector<std::string>;
using dx9::recorder::calls;
using test::DXRenderFixture;

// Attribute names in the order of the attributes in gVertexP4C4, so index 1 means "color" in both
// the layout and the location lookups.
const char* kNames[] = {"position", "color"};
// Has two uniforms of its own, while "tint" exists in the pixel shader only, so handle lookups
// have to search both tables.
const char kVS[] = "uniform float4x4 vp;\nuniform float pointSize;\n"
                   "float4 main(float4 p : POSITION) : POSITION { return mul(vp, p) * pointSize; }";
const char kPS[] = "uniform float4 tint;\nfloat4 main() : COLOR { return tint; }";

// Lengths come from strlen, so they leave out the closing zero and an empty source arrives with
// length 0.
Shader* makeDX(const char* name, const char* vs = kVS, const char* ps = kPS) {
    return Shader::createFromSource(name, vs, unsigned(std::strlen(vs)), ps, unsigned(std::strlen(ps)),
                                    &gVertexP4C4, kNames, 2);
}

// The renderer with an empty shader registry: the sprite shader items' programs released.
class EmptyShaderRegistry : public DXRenderFixture {
protected:
    // The base must run first, because starting the renderer is what creates the sprite and entity
    // programs released here. Tests below rely on an empty registry for their indices and limits;
    // a shader item added to the startup has to be shut down here too, or the assertion stops
    // them. The calls are cleared last to drop those made by the releases.
    void SetUp() override {
        DXRenderFixture::SetUp();
        SSISpriteDefault::shutdown();
        SSISpriteColorMatrix::shutdown();
        SSISpriteMesh::shutdown();
        SSISpriteBatching::shutdown();
        SSIEntityDefault::shutdown();
        ASSERT_EQ(Shader::getNumShaders(), 0u);
        dx9::recorder::clearCalls();
    }
};

// Uses no fixture on purpose: the refusal can be seen only while no engine is running.
TEST(ShaderRegistry, RefusesBeforeInit) {
    test::LogCapture log;
    EXPECT_EQ(Shader::createShader("a"), nullptr);
    EXPECT_TRUE(log.contains("Fail to create shader! Shader subsystem not initialized!"));
}

TEST_F(EmptyShaderRegistry, ShaderNamesAreCheckedUniqueAndSorted) {
    // 31 characters is the longest name accepted; 32 and the empty name are refused.
    const std::string longest(31, 'x');
    Shader* accepted = Shader::createShader(longest.c_str());
    EXPECT_NE(accepted, nullptr);
    for (const std::string& bad : {std::string(32, 'x'), std::string()}) {
        test::LogCapture log;
        EXPECT_EQ(Shader::createShader(bad.c_str()), nullptr);
        EXPECT_TRUE(log.contains("Fail to create shader! Shader name is invalid!"));
    }
    Shader* b = Shader::createShader("b");
    Shader* a = Shader::createShader("a");
    Shader* c = Shader::createShader("c");
    {
        test::LogCapture log;
        EXPECT_EQ(Shader::createShader("b"), nullptr);
        EXPECT_TRUE(log.contains("Fail to create shader! Shader with name 'b' already exist!"));
    }
    // Created in the order x..., b, a, c, but listed by name. An index is therefore no lasting
    // reference to a shader, since a later creation can move it; get() by name or the pointer is.
    EXPECT_EQ(Shader::getShader(0), a);
    EXPECT_EQ(Shader::getShader(1), b);
    EXPECT_EQ(Shader::getShader(2), c);
    EXPECT_EQ(Shader::getShader(3), accepted);
    EXPECT_EQ(Shader::get("c"), c);
    EXPECT_EQ(Shader::get("d"), nullptr);
    for (Shader* s : {a, b, c, accepted})
        s->release();
    EXPECT_EQ(Shader::getNumShaders(), 0u);
}

TEST_F(EmptyShaderRegistry, TheRegistryHolds32) {
    std::vector<Shader*> shaders;
    for (unsigned i = 0; i < kMaxShaders; ++i)
        shaders.push_back(Shader::createShader(("s" + std::to_string(i)).c_str()));
    test::LogCapture log;
    EXPECT_EQ(Shader::createShader("one more"), nullptr);
    EXPECT_TRUE(log.contains("Fail to create shader! Max number of  shaders reached!"));
    // Releasing one shader opens its place for a new one, so the registry is full again with 32 at
    // the shutdown, which reports them all and empties the registry anyway.
    shaders[7]->release();
    EXPECT_NE(Shader::createShader("one more"), nullptr);
    Shader::shutdown();
    EXPECT_TRUE(log.contains("Not all shaders released while shutdown: 32"));
    EXPECT_EQ(Shader::getNumShaders(), 0u);
}

TEST_F(DXRenderFixture, MissingFilesLeaveARegisteredShaderWithoutProgram) {
    Shader* shader =
        Shader::createFromFiles("missing", "shaders/hlsl/none_vs.hlsl", "shaders/hlsl/debugDraw_ps.hlsl",
                                file::stData, &gVertexP4C4, kNames, 2);
    // A missing file does not give a null pointer. The shader takes up its name and place until it
    // is released, and no program is created for it.
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->getError(), seNoFiles);
    EXPECT_EQ(Shader::get("missing"), shader);
    EXPECT_TRUE(calls("CreateVertexShader").empty());
    shader->release();
}

TEST_F(DXRenderFixture, CompilesBothStagesWithMainAndBindsTheDeclaration) {
    Shader* shader = makeDX("dx");
    ASSERT_EQ(shader->getError(), seOk);
    EXPECT_EQ(calls("D3DXCompileShader"),
              (Calls{"D3DXCompileShader(main, vs_3_0, 0x8000)", "D3DXCompileShader(main, ps_3_0, 0x8000)"}));
    dx9::recorder::clearCalls();
    shader->bind(nullptr);
    const Calls bound = calls();
    ASSERT_EQ(bound.size(), 3u);
    // Each check compares only the start of the call, since the rest names the particular object.
    // The declaration is bound together with the programs because it describes the vertex layout
    // to the device.
    EXPECT_EQ(bound[0].rfind("SetPixelShader(ps", 0), 0u);
    EXPECT_EQ(bound[1].rfind("SetVertexShader(vs", 0), 0u);
    EXPECT_EQ(bound[2].rfind("SetVertexDeclaration(decl", 0), 0u);
    // On this renderer attributes are matched through the vertex declaration, so there are no
    // locations to ask for.
    EXPECT_EQ(shader->getAttributeLocation(0), -1);
    shader->release();
}

TEST_F(EmptyShaderRegistry, CompileFailuresAndBadArgumentsAreErrors) {
    const char noMain[] = "float4 other() : COLOR { return 1; }";
    const struct {
        const char* name;
        const char* vs;
        const char* ps;
        const char* failCall;
        int error;
        const char* log;
    } cases[] = {
        {"no vs main", noMain, kPS, nullptr, seInvalidParam, "entrypoint not found: main"},
        {"no ps main", kVS, noMain, nullptr, seInvalidParam, "FAILED! shader_ps src ="},
        {"vs refused", kVS, kPS, "CreateVertexShader", seApi, "FAILED! HRESULT ERROR = 'Invalid call'"},
        {"ps refused", kVS, kPS, "CreatePixelShader", seApi, "FAILED! HRESULT ERROR = 'Invalid call'"},
        {"empty source", "", kPS, nullptr, seInvalidParam, "ShaderDX creating failed, invalide params!"},
    };
    for (const auto& c : cases) {
        // Only two rows make a device call fail, which gives seApi. Sources without a main entry
        // fail in the compiler and give seInvalidParam, the same code as an empty source.
        if (c.failCall) dx9::recorder::failCall(c.failCall, dx9::D3DERR_INVALIDCALL);
        test::LogCapture log;
        Shader* shader = makeDX(c.name, c.vs, c.ps);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(shader->getError(), c.error) << c.name;
        EXPECT_TRUE(log.contains(c.log)) << c.name << ": " << log.text();
        // A shader without a program answers -1, which differs from the 0 that a working one gives
        // for an unknown name.
        EXPECT_EQ(shader->getUniformParamHandle("vp"), -1) << c.name;
        shader->release();
    }
    Shader* shader = makeDX("twice");
    test::LogCapture log;
    // A shader that already has a program refuses to be built again and takes the error
    // seInvalidState, although its first creation went well.
    shader->createImpl(kVS, sizeof(kVS), kPS, sizeof(kPS), &gVertexP4C4, kNames, 2);
    EXPECT_EQ(shader->getError(), seInvalidState);
    shader->release();
    EXPECT_EQ(Shader::getNumShaders(), 0u);
}

TEST_F(DXRenderFixture, UniformHandlesCountFromOneAndOnlyEightAreSet) {
    Shader* shader = makeDX("handles");
    EXPECT_EQ(shader->getUniformParamHandle("vp"), 1);
    EXPECT_EQ(shader->getUniformParamHandle("tint"), 2) << "found in the pixel table";
    {
        test::LogCapture log;
        EXPECT_EQ(shader->getUniformParamHandle("nothing"), 0);
        EXPECT_TRUE(log.contains("Failed to get param name 'nothing' from shader 'handles'!"));
    }
    // Each lookup takes a new handle, even for the same name, and the failed one used none. Seven
    // lookups after vp and tint thus give 3 to 9. Callers need to look a name up once and keep the
    // handle, as handles above 8 set nothing.
    for (int i = 3; i <= 9; ++i)
        EXPECT_EQ(shader->getUniformParamHandle("pointSize"), i);
    dx9::recorder::clearCalls();
    const float size = 2.0f;
    const float tint[4] = {1, 0.5f, 0, 1};
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int unit = 0;
    shader->setUniformParam(1, matrix, uvtMat4, 1, false);
    shader->setUniformParam(2, tint, uvtVec4, 1, true);
    shader->setUniformParam(8, &size, uvtFloat, 1, false);
    shader->setUniformParam(9, &size, uvtFloat, 1, false);   // beyond 8: ignored
    shader->setUniformParam(0, &size, uvtFloat, 1, false);   // unknown name: ignored
    shader->setUniformParam(1, &unit, uvtSampler, 1, false); // samplers go by stage
    // A type value that matches no known kind is ignored. Of the seven requests, three reach the
    // device.
    shader->setUniformParam(1, &size, UniformValueType(12), 1, false);
    EXPECT_EQ(calls(), (Calls{"SetMatrixTranspose(vs:vp, 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1)",
                              "SetFloatArray(ps:tint, 1 0.5 0 1)", "SetFloat(vs:pointSize, 2)"}));
    shader->release();
}

// OpenGL shaders against Mesa.
class ShaderES : public test::GLRenderFixture {};

// size takes part in the position, so the linker keeps it as an active uniform; an unused one
// could be removed and would then not be found.
const char kGLVS[] = "#version 130\nattribute vec4 position; attribute vec4 color; varying vec4 c;\n"
                     "uniform float size;\nvoid main() { gl_Position = position * size; c = color; }\n";
const char kGLPS[] = "varying vec4 c; void main() { gl_FragColor = c; }\n";

// The layout can be replaced, so that a test can pass an altered copy.
Shader* makeGL(const char* name, const char* vs, const char* ps, const VertexInfo* layout = &gVertexP4C4) {
    return Shader::createFromSource(name, vs, unsigned(std::strlen(vs)), ps, unsigned(std::strlen(ps)),
                                    layout, kNames, 2);
}

TEST_F(ShaderES, AFragmentSourceWithoutVersionCompilesAndUniformsAreFound) {
    Shader* shader = makeGL("gl", kGLVS, kGLPS);
    ASSERT_EQ(shader->getError(), seOk);
    // Here 0 is a valid handle and -1 means not found, while on Direct3D handles begin at 1 and 0
    // means not found. Code shared by both renderers cannot use one test for a missing uniform.
    EXPECT_GE(shader->getUniformParamHandle("size"), 0);
    EXPECT_EQ(shader->getUniformParamHandle("nothing"), -1);
    EXPECT_GE(shader->getAttributeLocation(0), 0);
    EXPECT_EQ(shader->getAttributeLocation(8), -1);
    test::LogCapture log;
    const float one = 1.0f;
    // Setting through the handle of a missing uniform is reported in the log.
    shader->setUniformParam(-1, &one, uvtFloat, 1, false);
    EXPECT_TRUE(log.contains("Setup uniform param fail, because param is invalid!"));
    shader->release();
}

TEST_F(ShaderES, FailuresCarryTheirErrors) {
    const char badVS[] = "#version 130\nvoid main() { gl_Position = undefined; }\n";
    // helper() is declared but has no body, so the source compiles and fails only when the program
    // is linked.
    const char linkVS[] = "#version 130\nattribute vec4 position; attribute vec4 color; varying vec4 c;\n"
                          "void helper();\nvoid main() { helper(); gl_Position = position; c = color; }\n";
    const char noColorVS[] =
        "#version 130\nattribute vec4 position;\nvoid main() { gl_Position = position; }\n";
    // Does not read the varying c, because noColorVS does not write it. Otherwise the link itself
    // could fail and the missing attribute would not be reached.
    const char noColorPS[] = "void main() { gl_FragColor = vec4(1.0); }\n";
    const struct {
        const char* name;
        const char* vs;
        const char* ps;
        int error;
        const char* log;
    } cases[] = {
        {"bad vs", badVS, kGLPS, seCompile, "Vertex shader ('bad vs') has a compile error:"},
        {"bad ps", kGLVS, "void main() { nothing; }", seCompile,
         "Fragment shader ('bad ps') has a compile error:"},
        {"no link", linkVS, kGLPS, seApi, "Shader program ('no link') has a link error:"},
        {"no color", noColorVS, noColorPS, seAttribute,
         "Couldn't find attribute location with name 'color' in shader 'no color'"},
    };
    allowGLErrors(true); // the driver reports the compile and link errors too
    for (const auto& c : cases) {
        test::LogCapture log;
        Shader* shader = makeGL(c.name, c.vs, c.ps);
        EXPECT_EQ(shader->getError(), c.error) << c.name;
        EXPECT_TRUE(log.contains(c.log)) << c.name << ": " << log.text();
        shader->release();
    }
}

TEST_F(ShaderES, AnUnalignedAttributeIsWarnedAboutAndStillFound) {
    VertexInfo layout = gVertexP4C4;
    // Changes a copy, since gVertexP4C4 is shared by the other tests. An offset of 6 leaves 2 when
    // divided by 4, which is enough for the warning but does not stop the creation.
    layout.attribs[1].offset = 6;
    test::LogCapture log;
    Shader* shader = makeGL("unaligned", kGLVS, kGLPS, &layout);
    EXPECT_EQ(shader->getError(), seOk);
    EXPECT_TRUE(log.contains(
        "Shader with name 'unaligned' has not aligned by 4 bytes offset of attribute with name 'color'"));
    EXPECT_GE(shader->getAttributeLocation(1), 0);
    shader->release();
}

} // namespace shader_test
