// Debug drawing: points, lines and shape outlines over the frame. Drawing works only inside
// debugDraw::render, whose listeners of engine events 22 (3-D shapes) and 21 (2-D shapes) call the
// functions below; calls outside that window do nothing. Main thread only.
#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace debugDraw {

enum Shape { dsPoints = 0, dsLines = 1, dsLineStrip = 2, dsLineLoop = 3 };

constexpr unsigned kMaxVertices = 4096;

void init(); // after Render::init; inert without a renderer or its shader
void shutdown();
void render(); // the per-frame pass

// Buffers a shape; the number of buffered vertices, 0 when not drawing or refused.
unsigned addShape(int shape, const glm::vec3* points, unsigned count);
void flush();

void drawPoint2D(const glm::vec2& p);
void drawLine2D(const glm::vec2& a, const glm::vec2& b);
void drawCircle2D(const glm::vec2& centre, float radius);
void drawEllipse2D(const glm::vec2& centre, const glm::vec2& radii);          // 16 points, closed
void drawRect2D(const glm::vec2& centre, const glm::vec2& size, float angle); // degrees
void setColor(float r, float g, float b, float a);
void setPointSize(float size);
void setScale(float scale);

} // namespace debugDraw
