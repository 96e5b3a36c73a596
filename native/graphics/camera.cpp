/*
 * Builds projection and view matrices from a camera transform and a few lens parameters, and maps
 * world points to the screen. Setters change the transform or the parameters; the matrix methods
 * compute their result anew on each call, taking the screen size and content scale from the
 * renderer. getProjection chooses by camera type, and project combines the view with the
 * perspective matrix. Methods call one another while holding the lock, which therefore has to be
 * recursive.
 */
#include "native/graphics/camera.h"

#include "native/core/assert.h"
#include "native/core/critical_section.h"
#include "native/graphics/render.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_projection.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace {

using Lock = task::ScopedLock;

// The logical screen size and the content scale; false without a renderer.
bool screen(glm::vec2& size, float& scale) {
    Render* render = Render::getInstance();
    if (!render) return false;
    size = render->getScreenSize();
    scale = render->getContentScale();
    return true;
}

} // namespace

Camera3D::Camera3D() : mLock(task::createCriticalSection()) {}

Camera3D::~Camera3D() {
    task::deleteCriticalSection(mLock);
}

int Camera3D::getType() const {
    Lock lock(mLock);
    return mType;
}

void Camera3D::setType(int type) {
    Lock lock(mLock);
    // The assert doubles as the condition: a refused value leaves the previous type in place.
    if (KIV_ASSERT(type < numTypes)) mType = type;
}

bool Camera3D::isYInverted() const {
    Lock lock(mLock);
    // Only the orthographic projection reads this flag.
    return mInvertY;
}

void Camera3D::setYInverted(bool inverted) {
    Lock lock(mLock);
    mInvertY = inverted;
}

glm::vec3 Camera3D::getPosition() const {
    Lock lock(mLock);
    return glm::vec3(mTransform[3]);
}

void Camera3D::setPosition(const glm::vec3& position) {
    Lock lock(mLock);
    mTransform[3] = glm::vec4(position, mTransform[3][3]);
}

glm::vec3 Camera3D::getRight() const {
    Lock lock(mLock);
    return glm::vec3(mTransform[0]);
}

glm::vec3 Camera3D::getUp() const {
    Lock lock(mLock);
    return glm::vec3(mTransform[1]);
}

glm::vec3 Camera3D::getDirection() const {
    Lock lock(mLock);
    return glm::vec3(mTransform[2]);
}

void Camera3D::getTransform(glm::mat4& out) const {
    Lock lock(mLock);
    out = mTransform;
}

// Generates a locked getter and setter pair per parameter. Values are stored as given.
#define KIV_CAMERA_FLOAT(getter, setter, member)                                                             \
    float Camera3D::getter() const {                                                                         \
        Lock lock(mLock);                                                                                    \
        return member;                                                                                       \
    }                                                                                                        \
    void Camera3D::setter(float value) {                                                                     \
        Lock lock(mLock);                                                                                    \
        member = value;                                                                                      \
    }
KIV_CAMERA_FLOAT(getFov, setFov, mFov)
KIV_CAMERA_FLOAT(getNear, setNear, mNear)
KIV_CAMERA_FLOAT(getFar, setFar, mFar)
KIV_CAMERA_FLOAT(getZoom, setZoom, mZoom)
#undef KIV_CAMERA_FLOAT

void Camera3D::lookAt(const glm::vec3& target) {
    Lock lock(mLock);
    const glm::vec3 up = getUp();
    // With the camera at the origin, up (0,1,0) and target (0,0,5), f is (0,0,1), s is (1,0,0) and
    // u is (0,1,0), so the axes stay as they were.
    const glm::vec3 f = glm::normalize(target - getPosition());
    const glm::vec3 s = glm::cross(up, f);
    const glm::vec3 u = glm::cross(f, s);
    for (int row = 0; row < 3; ++row) {
        mTransform[0][row] = s[row];
        mTransform[1][row] = u[row];
        mTransform[2][row] = f[row];
    }
}

void Camera3D::rotate(const glm::quat& rotation) {
    Lock lock(mLock);
    const glm::vec4 position = mTransform[3];
    // Multiplying on the right turns about the camera's own axes; on the left it would turn about
    // the world's.
    mTransform = mTransform * glm::mat4_cast(rotation);
    mTransform[3] = position;
}

void Camera3D::getOrthoProjection(glm::mat4& out) const {
    Lock lock(mLock);
    glm::vec2 size;
    float scale;
    if (!screen(size, scale)) {
        out = glm::mat4(1.0f);
        return;
    }
    // The camera's position goes into the box itself. For an 800x600 screen, scale 2, zoom 2 and
    // position (10.4, 5), the centre is (20, 10) and the box runs from -380 to 420 and from -290
    // to 310.
    glm::vec3 p = getPosition();
    if (mInvertY) p.y = -p.y;
    p *= scale;
    size *= scale;
    if (mZoom != 0.0f) size *= 1.0f / mZoom;
    // Dropping the fraction keeps the box centre on whole pixels.
    const float x = std::trunc(p.x), y = std::trunc(p.y);
    out = glm::mat4(1.0f) *
          glm::ortho(x - size.x / 2, x + size.x / 2, y - size.y / 2, y + size.y / 2, mNear, mFar);
}

void Camera3D::getPerspectiveProjection(glm::mat4& out) const {
    Lock lock(mLock);
    glm::vec2 size;
    float scale;
    if (!screen(size, scale)) {
        out = glm::mat4(1.0f);
        return;
    }
    // Zoom narrows the angle: 90 degrees at zoom 2 become 45. The content scale is not needed
    // here, as it would cancel out in the aspect ratio.
    const float fov = mZoom != 0.0f ? mFov / mZoom : mFov;
    out = glm::mat4(1.0f) * glm::perspective(glm::radians(fov), size.x / size.y, mNear, mFar);
}

void Camera3D::getProjection(glm::mat4& out) const {
    Lock lock(mLock);
    if (mType == cpPerspective)
        getPerspectiveProjection(out);
    else if (mType == cpOrthographic)
        getOrthoProjection(out);
    else
        out = glm::mat4(1.0f);
}

void Camera3D::getView(glm::mat4& out) const {
    Lock lock(mLock);
    // The orthographic projection already contains the position, so a view matrix here would move
    // the scene twice.
    if (mType != cpPerspective) {
        out = glm::mat4(1.0f);
        return;
    }
    glm::vec3 eye = getPosition();
    // The eye is scaled to pixels, so the points this view is applied to must be in pixels too.
    if (Render* render = Render::getInstance()) eye *= render->getContentScale();
    out = glm::lookAt(eye, eye + getDirection(), getUp());
}

glm::vec3& Camera3D::project(glm::vec3& out, const glm::vec3& point) const {
    Lock lock(mLock);
    glm::vec2 size(0.0f);
    if (Render* render = Render::getInstance()) size = render->getScreenSize();
    glm::mat4 view, projection;
    getView(view);
    getPerspectiveProjection(projection);
    // The viewport is the logical screen size, so x and y come out in logical units, not pixels.
    glm::vec3 w = glm::project(point, view, projection, glm::vec4(0.0f, 0.0f, size.x, size.y));
    // glm counts y from the bottom: on a screen 600 high, 150 becomes 450.
    w.y = size.y - w.y;
    out = w;
    return out;
}
