/*
 * Collects debug points and line segments in one client-side vertex buffer and draws them in
 * batches with a single shader. render opens the drawing window, sends the 3-D event and then the
 * 2-D event, and listeners answer by calling the draw functions, which go through addShape into
 * the buffer. flush submits what has gathered, and has to run before anything that holds for a
 * whole batch changes: matrix, point size or primitive type. The state is in plain globals without
 * a lock.
 */
#include "native/graphics/debug_draw/debug_draw.h"

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/graphics/render.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/shader.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cmath>

namespace debugDraw {
namespace {

struct Vertex { // the layout gVertexP4C4
    glm::vec4 position;
    glm::vec4 color;
};
static_assert(sizeof(Vertex) == 32);

// kModeNone is the state before a frame's first shape; it matches neither mode, so that shape
// causes no flush.
enum Mode { kModePoints = 0, kModeLines = 1, kModeNone = 4 };

Shader* gDebugShader = nullptr;
int gShaderVPHandle = -1;
int gShaderPointSizeHandle = -1;
Vertex* gDebugVertices = nullptr;
unsigned gNumDebugVertices = 0;
int gDebugMode = kModeNone;
glm::vec4 gDebugColor(1.0f);
float gDebugScale = 1.0f;
float gDebugPointSize = 1.0f;
// True only while render runs. It gates the drawing functions and also stops a listener from
// entering render again.
bool gDebugDrawing = false;

// Vertices a shape of count points takes.
unsigned verticesOf(int shape, unsigned count) {
    switch (shape) {
    case dsLineStrip:
        // A strip of 4 points takes 6 vertices and a loop of 4 takes 8. The test for 0 keeps the
        // unsigned subtraction from wrapping.
        return count > 0 ? 2 * (count - 1) : 0;
    case dsLineLoop:
        return 2 * count;
    default:
        return count;
    }
}

void addVertex(const glm::vec3& point) {
    Vertex& v = gDebugVertices[gNumDebugVertices++];
    v.position = glm::vec4(point, 1.0f) * gDebugScale;
    // The scaling above also multiplied w, which has to be 1 for a position.
    v.position.w = 1.0f;
    v.color = gDebugColor;
}

void setViewProjection(const glm::mat4& vp) {
    gDebugShader->setUniformParam(gShaderVPHandle, &vp[0][0], uvtMat4, 1, false);
}

} // namespace

void init() {
    // Lets init be called again: the earlier shader and buffer are given up first.
    shutdown();
    Render* render = Render::getInstance();
    if (!render) {
        KIV_LOG_ERROR("Couldn't initialize debugDraw subsytem because Render system not initialized!!!\n");
        return;
    }
    const bool dx = render->getAPI() == raDirectX9;
    const char* attributes[] = {"position", "color"};
    Shader* shader = Shader::createFromFiles(
        "debugDraw", dx ? "shaders/hlsl/debugDraw_vs.hlsl" : "shaders/glsl/debugDraw.vs",
        dx ? "shaders/hlsl/debugDraw_ps.hlsl" : "shaders/glsl/debugDraw.ps", file::stData, &gVertexP4C4,
        attributes, 2);
    if (!shader) return;
    // A shader that reports an error is dropped before any global is set, so render stays inert.
    if (shader->getError() != seOk) {
        shader->release();
        return;
    }
    gDebugShader = shader;
    gShaderVPHandle = shader->getUniformParamHandle("vp");
    gShaderPointSizeHandle = shader->getUniformParamHandle("pointSize");
    KIV_ASSERT(gShaderVPHandle >= 0);
    gDebugVertices = static_cast<Vertex*>(kiv_malloc(kMaxVertices * sizeof(Vertex)));
    // The point size holds from the first frame on: later requests of the same size set nothing.
    shader->bind(gDebugVertices);
    shader->setUniformParam(gShaderPointSizeHandle, &gDebugPointSize, uvtFloat, 1, false);
    shader->unbind();
}

void shutdown() {
    kiv_free(gDebugVertices);
    gDebugVertices = nullptr;
    gNumDebugVertices = 0;
    gDebugMode = kModeNone;
    gDebugColor = glm::vec4(1.0f);
    gDebugScale = 1.0f;
    gDebugDrawing = false;
    if (gDebugShader) gDebugShader->release();
    gDebugShader = nullptr;
    gShaderVPHandle = -1;
    gShaderPointSizeHandle = -1;
}

void render() {
    Render* render = Render::getInstance();
    if (!gDebugVertices || !gDebugShader || gDebugDrawing || !render) return;
    gDebugDrawing = true;
    gDebugScale = render->getContentScale();
    gDebugColor = glm::vec4(1.0f);
    // Colour, scale and mode start afresh each frame, but not between the two events: a colour set
    // by a 3-D listener still holds for the 2-D shapes.
    gDebugMode = kModeNone;
    // The vertices come from client memory: no mesh buffer may stay bound.
    render->setMesh(nullptr);
    gDebugShader->bind(gDebugVertices);
    // Works only after the drawing flag is set and the shader is bound.
    setPointSize(1.0f);

    Camera3D* camera3D = render->get3DCamera();
    glm::mat4 projection, view;
    camera3D->getPerspectiveProjection(projection);
    camera3D->getView(view);
    setViewProjection(projection * view);
    event::send(EVENT_DEBUG_DRAW_3D, nullptr);
    // The 3-D shapes must go out before the matrix changes, or they would be drawn with the 2-D
    // one.
    flush();

    glm::mat4 viewProjection;
    render->getCamera()->getViewProjection(viewProjection);
    setViewProjection(viewProjection);
    event::send(EVENT_DEBUG_DRAW_2D, nullptr);
    flush();

    gDebugShader->unbind();
    // Cleared after the last flush, which would do nothing without the flag.
    gDebugDrawing = false;
}

unsigned addShape(int shape, const glm::vec3* points, unsigned count) {
    if (!gDebugDrawing || !points || shape < dsPoints || shape > dsLineLoop) return 0;
    const unsigned needed = verticesOf(shape, count);
    // Such a shape would not fit even an empty buffer: a loop of 2048 points just fits, one of
    // 2049 needs 4098 vertices.
    if (needed > kMaxVertices) {
        KIV_LOG_ERROR("debugDraw: a shape of %u vertices does not fit the buffer of %u\n", needed,
                      kMaxVertices);
        return 0;
    }
    // The first test counts two vertices per point for any shape, so it can flush early: with 4000
    // vertices buffered, 48 points cause a flush although they would fit.
    if (gNumDebugVertices + 2 * count > kMaxVertices - 1 || gNumDebugVertices + needed > kMaxVertices)
        flush();
    const bool points_ = shape == dsPoints;
    // One draw call has one primitive type, so points and lines cannot share a batch.
    if ((points_ && gDebugMode == kModeLines) || (!points_ && gDebugMode == kModePoints)) flush();
    gDebugMode = points_ ? kModePoints : kModeLines;
    if (shape == dsPoints || shape == dsLines) {
        for (unsigned i = 0; i < count; ++i)
            addVertex(points[i]);
    } else {
        // Strips and loops are split into separate segments, A B C into AB and BC, with CA added
        // for a loop. This lets all line shapes share a batch.
        for (unsigned k = 1; k < count; ++k) {
            addVertex(points[k - 1]);
            addVertex(points[k]);
        }
        if (shape == dsLineLoop && count > 0) {
            addVertex(points[count - 1]);
            addVertex(points[0]);
        }
    }
    return gNumDebugVertices;
}

void flush() {
    if (!gDebugDrawing || gNumDebugVertices == 0) return;
    Mesh::drawVertices(gDebugVertices, gNumDebugVertices, gDebugMode == kModePoints ? ptPoints : ptLines);
    gNumDebugVertices = 0;
}

void drawPoint2D(const glm::vec2& p) {
    const glm::vec3 point(p, 0.0f);
    addShape(dsPoints, &point, 1);
}

void drawLine2D(const glm::vec2& a, const glm::vec2& b) {
    const glm::vec3 points[2] = {glm::vec3(a, 0.0f), glm::vec3(b, 0.0f)};
    addShape(dsLines, points, 2);
}

void drawCircle2D(const glm::vec2& centre, float radius) {
    drawEllipse2D(centre, glm::vec2(radius, radius));
}

void drawEllipse2D(const glm::vec2& centre, const glm::vec2& radii) {
    if (!gDebugDrawing) return;
    glm::vec3 points[16];
    for (int i = 0; i < 16; ++i) {
        // Steps of 22.5 degrees, starting at (centre.x, centre.y + radii.y); point 4 lies at
        // centre.x + radii.x.
        const double angle = 2.0 * i * M_PI / 16.0;
        points[i] = glm::vec3(centre.x + float(std::sin(angle)) * radii.x,
                              centre.y + float(std::cos(angle)) * radii.y, 0.0f);
    }
    addShape(dsLineLoop, points, 16);
}

void drawRect2D(const glm::vec2& centre, const glm::vec2& size, float angle) {
    if (!gDebugDrawing) return;
    const glm::vec2 a = centre - size / 2.0f, b = centre + size / 2.0f;
    glm::vec3 corners[4] = {{a.x, a.y, 0.0f}, {b.x, a.y, 0.0f}, {b.x, b.y, 0.0f}, {a.x, b.y, 0.0f}};
    if (angle != 0.0f) {
        const glm::vec3 pivot(centre, 0.0f);
        const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(angle), glm::vec3(0.0f, 0.0f, 1.0f));
        // The corners are moved to the origin, turned and moved back, so the rectangle turns about
        // its centre.
        for (glm::vec3& corner : corners)
            corner = pivot + glm::vec3(turn * glm::vec4(corner - pivot, 1.0f));
    }
    addShape(dsLineLoop, corners, 4);
}

void setColor(float r, float g, float b, float a) {
    // The colour is stored in each vertex, so buffered shapes keep theirs and no flush is needed.
    if (gDebugDrawing) gDebugColor = glm::vec4(r, g, b, a);
}

void setPointSize(float size) {
    if (!gDebugDrawing || size == gDebugPointSize) return;
    // The size is a uniform for the whole draw call, so points already buffered must go out with
    // the old one.
    flush();
    gDebugPointSize = size;
    gDebugShader->setUniformParam(gShaderPointSizeHandle, &gDebugPointSize, uvtFloat, 1, false);
}

void setScale(float scale) {
    if (gDebugDrawing) gDebugScale = scale;
}

} // namespace debugDraw
