// The renderer's 3-D camera: a transform whose columns are the axes and the position, a projection
// type and its parameters. Matrices come out in pixels, matching the 2-D view. Every operation
// takes the camera's own recursive lock.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace task {
struct CriticalSection;
}

class Camera3D {
public:
    enum Type : int32_t { cpPerspective = 0, cpOrthographic = 1, numTypes = 2 };

    Camera3D();
    ~Camera3D();
    Camera3D(const Camera3D&) = delete;
    Camera3D& operator=(const Camera3D&) = delete;

    int getType() const;
    void setType(int type); // asserts "type < numTypes"
    bool isYInverted() const;
    void setYInverted(bool inverted);

    glm::vec3 getPosition() const;
    void setPosition(const glm::vec3& position);
    glm::vec3 getRight() const;
    glm::vec3 getUp() const;
    glm::vec3 getDirection() const;
    void getTransform(glm::mat4& out) const;

    float getFov() const; // vertical, degrees
    void setFov(float fov);
    float getNear() const;
    void setNear(float value);
    float getFar() const;
    void setFar(float value);
    float getZoom() const; // 0: no zoom
    void setZoom(float zoom);

    void lookAt(const glm::vec3& target);   // the right axis is left unnormalised
    void rotate(const glm::quat& rotation); // in the camera's own frame; the position stays

    void getOrthoProjection(glm::mat4& out) const;
    void getPerspectiveProjection(glm::mat4& out) const;
    void getProjection(glm::mat4& out) const; // by type; identity for an unknown one
    void getView(glm::mat4& out) const;
    // Window position of a world point through the perspective projection, y from the top.
    glm::vec3& project(glm::vec3& out, const glm::vec3& point) const;

private:
    int32_t mType = cpPerspective;
    bool mInvertY = false;
    glm::mat4 mTransform{1.0f};
    float mFov = 90.0f;
    float mNear = 0.1f;
    float mFar = 10000.0f;
    float mZoom = 1.0f;
    task::CriticalSection* mLock;
};
