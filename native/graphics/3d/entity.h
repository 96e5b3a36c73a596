// Entities: placed instances of a model with a position, rotation, scale, colour and render
// switches, an optional parent (another entity or one of its joints) and, for a skinned model, a
// joint pose driven by two animation channels with cross-fades. They come from a pool of 256 and
// are drawn by the renderer in the place of the sprite that carries their chain; an entity sits
// in its parent's chain right behind it, so a walk from the first entity meets parents first.
#pragma once

#include "native/graphics/2d/ssi/ssi_entity_default.h"
#include "native/graphics/3d/joint_pose.h"
#include "native/tools/flag_set.h"
#include "native/tools/simple_list_auto.h"
#include "native/tools/simple_string.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

class Anim;
class Material;
class Model;

constexpr unsigned kMaxEntities = 256;
constexpr int kNoRenderList = 2;

class Entity : public SimpleListAuto<Entity>, public FlagSet<uint8_t> {
public:
    enum Flag : uint8_t { efHidden = 1 };

    struct AnimTrack {
        Anim* anim = nullptr; // null: empty; not retained (the model holds its clips)
        float time = 0.0f;    // seconds into the clip
        bool loop = false;
        float speed = 1.0f;
    };
    struct AnimChannel {
        AnimTrack tracks[2]; // the main track and the blend-in track
        float blendTime = 0.0f;
        float blendDuration = 0.0f; // 0: no cross-fade
    };
    struct RenderState {
        bool cullFaces = true;
        bool depthWrite = true;
        int blendMode = 6; // opaque
    };

    static void init();     // the pool of kMaxEntities
    static void shutdown(); // the pool reports entities still alive
    // Null without a model or a free block (nothing logged); registered with the renderer's list
    // 0 or 1 when renderList names one.
    static Entity* create(Model* model, const char* name, int renderList);
    // Entities it was the parent of are detached and keep their last transform.
    static void remove(Entity* entity);
    static Entity* getEntityByName(Entity* first, const char* name); // along the next links

    void play(int animIndex, unsigned channel, float blendTime);
    void stop(int animIndex, unsigned channel);
    void setAnimLoop(int animIndex, bool loop);
    void setAnimSpeedCoef(int animIndex, float coef);
    const AnimChannel* getChannel(unsigned channel) const {
        return channel < 2 ? &mChannels[channel] : nullptr;
    }

    // Follows parent (its joint, or its origin for -1) from the next update; null detaches. Ignored
    // when the chain would close on itself (the entity itself, or one it takes along).
    void setParent(Entity* parent, int joint);
    Entity* getParent() const { return mParent; }
    int getParentJoint() const { return mParentJoint; }
    void update(float dt);

    glm::vec3 getJointPosition(unsigned joint) const; // (0, 0, 0) past the joints
    glm::quat getJointRotation(unsigned joint) const; // identity past the joints

    void setColor(float r, float g, float b, float a) { mColor = glm::vec4(r, g, b, a); }
    const glm::vec4& getColor() const { return mColor; }
    void setHidden(bool hidden) { setFlag(efHidden, hidden); }
    bool isHidden() const { return hasFlag(efHidden); }
    void setPosition(const glm::vec3& position) { mPosition = position; }
    const glm::vec3& getPosition() const { return mPosition; }
    void setRotation(const glm::quat& rotation) { mRotation = rotation; }
    const glm::quat& getRotation() const { return mRotation; }
    void setScale(const glm::vec3& scale) { mScale = scale; }
    const glm::vec3& getScale() const { return mScale; }
    void setRenderState(bool cullFaces, bool depthWrite, int blendMode) {
        mRenderState = {cullFaces, depthWrite, blendMode};
    }
    const RenderState& getRenderState() const { return mRenderState; }
    void setMaterial(Material* material);
    Material* getMaterial() const { return mMaterial; }
    Model* getModel() const { return mModel; }
    const JointPose* getPose() const { return mPose; }
    const char* getName() const { return mName.c_str(); }
    int getRenderList() const { return mRenderList; }
    void setRenderList(int list) { mRenderList = list; }
    SSIEntityDefault::ShaderMaterial* getShaderMaterial() const { return mShaderMaterial; }

    // The renderer's draw steps.
    // False without a shader material or when it skips the entity (no material, mesh or program).
    bool applyShader(const glm::mat4& projection, const glm::mat4& modelView);
    void applyRenderState();
    bool drawMesh(); // false without a model or mesh

    virtual ~Entity();

private:
    Entity(Model* model, const char* name);

    Anim* clipAt(int animIndex) const; // the model's clip, or null
    template <class F> void forEachTrackOf(int animIndex, F change);
    void advance(AnimTrack& track, float dt);

    Model* mModel;
    Material* mMaterial = nullptr;
    glm::vec3 mPosition{0.0f};
    glm::quat mRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 mScale{1.0f};
    JointPose* mPose = nullptr;
    AnimChannel mChannels[2];
    Entity* mParent = nullptr;
    int mParentJoint = -1;
    int mRenderList = kNoRenderList;
    SimpleString<32> mName;
    SSIEntityDefault::ShaderMaterial* mShaderMaterial;
    glm::vec4 mColor{1.0f};
    RenderState mRenderState;
};
