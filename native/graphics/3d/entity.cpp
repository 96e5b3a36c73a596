/*
 * Manages pooled 3-D entities: their creation and removal, animation, attachment to parents and
 * drawing. An update first copies the parent's transform, then rebuilds the joint pose from the
 * bind pose plus what each animation channel adds. The resulting pose also places entities
 * attached to a joint, so a parent should be updated before its children. Drawing is split into
 * shader, render state and mesh steps that the caller runs in turn.
 */
#include "native/graphics/3d/entity.h"

#include "native/core/memory.h"
#include "native/core/object_handles.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/mesh.h"
#include "native/tools/memory_pool.h"
#include "native/tools/simple_array.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

MemoryPool gEntityPool("entity_3d", sizeof(Entity));
// Every live entity, so a removed one can let go of the entities that follow it.
constinit SimpleArray<Entity*, kMaxEntities> gEntities;

// Work poses of the update: main thread only.
JointPose gBindPose[kMaxJoints];
// Holds one channel's sampled and faded pose until its difference from the bind pose is taken.
JointPose gWorkPose[kMaxJoints];

bool yInverted() {
    Render* render = Render::getInstance();
    return render && render->get3DCamera()->isYInverted();
}

} // namespace

// Module

void Entity::init() {
    if (!gEntityPool.isCreated()) gEntityPool.create(kMaxEntities);
}

void Entity::shutdown() {
    if (gEntityPool.isCreated()) gEntityPool.destroy();
    gEntities.clear();
}

Entity* Entity::create(Model* model, const char* name, int renderList) {
    // A full pool is detected before a slot is taken, so refusal leaves nothing to undo.
    if (!model || !gEntityPool.isCreated() || !gEntityPool.canObtain()) return nullptr;
    Entity* entity = new (gEntityPool.obtain()) Entity(model, name);
    gEntities.add(entity);
    luaKiv::attachObject(entity);
    // Any other list number creates the entity without handing it to the renderer.
    if (renderList == 0 || renderList == 1)
        if (Render* render = Render::getInstance()) render->addEntity(entity, renderList);
    return entity;
}

void Entity::remove(Entity* entity) {
    if (!entity) return;
    // The entity was built in place in a pool slot, so its destructor is called by hand, before
    // the slot is given back.
    entity->~Entity();
    gEntityPool.remove(entity);
}

// Searches forward from the given entity; those linked before it are not seen.
Entity* Entity::getEntityByName(Entity* first, const char* name) {
    if (!name) return nullptr;
    for (Entity* entity = first; entity; entity = entity->getNext())
        if (entity->mName == name) return entity;
    return nullptr;
}

Entity::Entity(Model* model, const char* name) : mModel(model) {
    mModel->retain();
    mName.assignTruncated(name);
    const unsigned numJoints = mModel->getNumJoints();
    if (numJoints > 0) {
        mPose = static_cast<JointPose*>(kiv_malloc(uint32_t(sizeof(JointPose) * numJoints)));
        // Until the first update the joint positions are zero, so getJointPosition returns the
        // entity's own position.
        if (mPose) std::memset(static_cast<void*>(mPose), 0, sizeof(JointPose) * numJoints);
    }
    mShaderMaterial = SSIEntityDefault::getShaderMaterial(numJoints > 0 ? 2 : 1);
}

Entity::~Entity() {
    luaKiv::detachObject(this);
    safeRelease(mModel);
    safeRelease(mMaterial);
    kiv_free(mPose);
    mPose = nullptr;
    if (mRenderList != kNoRenderList)
        if (Render* render = Render::getInstance()) render->removeEntity(this);
    gEntities.removeValue(this, false);
    // Parents are held as plain pointers that update() follows, so children must let go here. They
    // keep the last transform they copied.
    for (Entity* other : gEntities)
        if (other->mParent == this) {
            other->mParent = nullptr;
            other->mParentJoint = -1;
        }
    unlink();
}

// Animation

void Entity::play(int animIndex, unsigned channel, float blendTime) {
    Anim* anim = clipAt(animIndex);
    if (!anim || channel >= 2) return;
    AnimChannel& c = mChannels[channel];
    const AnimTrack started{anim, 0.0f, false, 1.0f};
    if (blendTime > 0.0f && c.tracks[0].anim) {
        c.tracks[1] = started;
        c.blendDuration = blendTime;
    } else {
        c.tracks[0] = started;
        c.tracks[1] = AnimTrack{};
        c.blendDuration = 0.0f;
    }
    c.blendTime = 0.0f;
}

void Entity::stop(int animIndex, unsigned channel) {
    Anim* anim = clipAt(animIndex);
    if (!anim || channel >= 2) return;
    AnimChannel& c = mChannels[channel];
    for (AnimTrack& track : c.tracks)
        if (track.anim == anim) track = AnimTrack{};
    // Both tracks still play, so the fade between them goes on undisturbed.
    if (c.tracks[0].anim && c.tracks[1].anim) return;
    c.blendDuration = 0.0f;
    c.blendTime = 0.0f;
    if (!c.tracks[0].anim) {
        // The incoming clip survived: it moves to track 0 with its time kept and plays at full
        // strength at once, since update() ignores a channel whose track 0 is empty.
        c.tracks[0] = c.tracks[1];
        c.tracks[1] = AnimTrack{};
    }
}

Anim* Entity::clipAt(int animIndex) const {
    // Negative indices are caught before the unsigned conversion would turn them into huge ones.
    return mModel && animIndex >= 0 ? mModel->getAnim(unsigned(animIndex)) : nullptr;
}

// Matches tracks by clip in both channels, including one that is fading in or out. A clip that is
// not playing is unaffected.
template <class F> void Entity::forEachTrackOf(int animIndex, F change) {
    Anim* anim = clipAt(animIndex);
    if (!anim) return;
    for (AnimChannel& c : mChannels)
        for (AnimTrack& track : c.tracks)
            if (track.anim == anim) change(track);
}

void Entity::setAnimLoop(int animIndex, bool loop) {
    forEachTrackOf(animIndex, [loop](AnimTrack& track) { track.loop = loop; });
}

void Entity::setAnimSpeedCoef(int animIndex, float coef) {
    forEachTrackOf(animIndex, [coef](AnimTrack& track) { track.speed = coef; });
}

void Entity::advance(AnimTrack& track, float dt) {
    track.time += dt * track.speed;
    const float d = track.anim->getDuration();
    if (track.time > d) track.time = track.loop ? std::fmod(track.time, d) : d;
    if (track.time < 0.0f) track.time = track.loop ? track.time + d : 0.0f;
}

// Parents and joints

void Entity::setParent(Entity* parent, int joint) {
    if (!parent) {
        if (!mParent) return;
        unlink();
        mParent = nullptr;
        mParentJoint = -1;
        return;
    }
    // True for the head of a chain with others behind it; such an entity takes its whole chain
    // along.
    const bool first = !getPrev() && getNext();
    if (parent == this || (first && chainContains(parent))) return; // the chain would close on itself
    if (first)
        linkChainAfter(parent);
    else
        linkAfter(parent);
    mParent = parent;
    // Any negative joint is stored as -1, which means following the parent itself and not one of
    // its joints.
    mParentJoint = joint < 0 ? -1 : joint;
}

// Joint poses are used relative to the entity, without consulting a parent joint. With scale 2, no
// rotation and position (10, 0, 0), a joint at (1, 3, 0) gives (12, 6, 0), or (12, -6, 0) when the
// camera inverts Y. A missing pose or joint gives the origin.
glm::vec3 Entity::getJointPosition(unsigned joint) const {
    if (!mPose || joint >= mModel->getNumJoints()) return glm::vec3(0.0f);
    glm::vec3 p = (mRotation * mPose[joint].position) * mScale;
    if (yInverted()) p.y = -p.y;
    return mPosition + p;
}

glm::quat Entity::getJointRotation(unsigned joint) const {
    if (!mPose || joint >= mModel->getNumJoints()) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return mRotation * mPose[joint].orientation;
}

void Entity::update(float dt) {
    // The parent's values overwrite the child's own, so a transform set directly on an attached
    // entity lasts only until its next update.
    if (mParent) {
        if (mParentJoint < 0) {
            mPosition = mParent->mPosition;
            mRotation = mParent->mRotation;
        } else {
            mPosition = mParent->getJointPosition(unsigned(mParentJoint));
            mRotation = mParent->getJointRotation(unsigned(mParentJoint));
        }
        mScale = mParent->mScale;
    }
    if (!mPose) return;
    const unsigned numJoints = mModel->getNumJoints();
    for (unsigned j = 0; j < numJoints; ++j) {
        gBindPose[j] = mModel->getJoints()[j].pose;
        // Starting from the bind pose each time keeps the channels' offsets from piling up over
        // successive updates.
        mPose[j] = gBindPose[j];
    }
    for (AnimChannel& c : mChannels) {
        if (!c.tracks[0].anim) continue;
        for (AnimTrack& track : c.tracks)
            if (track.anim) advance(track, dt);
        if (c.blendDuration > 0.0f) {
            // The fade runs on plain dt, independent of the speed of either track.
            c.blendTime += dt;
            if (c.blendTime >= c.blendDuration) {
                // The fade is over: the incoming clip becomes the main one and keeps its time.
                c.tracks[0] = c.tracks[1];
                c.tracks[1] = AnimTrack{};
                c.blendDuration = 0.0f;
                c.blendTime = 0.0f;
            }
        }
        // A clip made for another skeleton contributes nothing.
        if (!c.tracks[0].anim ||
            !c.tracks[0].anim->getPose(gWorkPose, int(numJoints), c.tracks[0].time, Anim::bmReplace, 1.0f))
            continue;
        if (c.tracks[1].anim) {
            // A fade of 0.5 seconds that has run for 0.125 gives weight 0.25. If the incoming clip
            // has another joint count, the sample of track 0 stays as it is.
            const float w = c.blendDuration > 0.0f ? c.blendTime / c.blendDuration : 0.0f;
            c.tracks[1].anim->getPose(gWorkPose, int(numJoints), c.tracks[1].time, Anim::bmBlend, w);
        }
        // Channels add their differences from the bind pose: with a bind position of 1 and samples
        // of 1.5 and 3, the joint ends at 1 + 0.5 + 2 = 3.5. A single channel reproduces its own
        // sample.
        for (unsigned j = 0; j < numJoints; ++j) {
            const glm::vec3 dp = gWorkPose[j].position - gBindPose[j].position;
            const glm::quat dq = glm::inverse(gBindPose[j].orientation) * gWorkPose[j].orientation;
            mPose[j].position += dp;
            mPose[j].orientation = mPose[j].orientation * dq;
        }
    }
}

// Drawing

void Entity::setMaterial(Material* material) {
    // Retaining first keeps the material alive when the one already set is passed again; null just
    // clears it.
    if (material) material->retain();
    safeRelease(mMaterial);
    mMaterial = material;
}

bool Entity::applyShader(const glm::mat4& projection, const glm::mat4& modelView) {
    return mShaderMaterial && mShaderMaterial->apply(this, &projection, &modelView);
}

void Entity::applyRenderState() {
    Render* render = Render::getInstance();
    if (!render) return;
    render->setDepthTest(true, false);
    render->setDepthWrite(mRenderState.depthWrite);
    render->setCulling(mRenderState.cullFaces);
    render->setBlendMode(mRenderState.blendMode);
}

// Issues only the draw call, so the program, matrices and render state must already be in place.
bool Entity::drawMesh() {
    if (!mModel || !mModel->getMesh()) return false;
    mModel->getMesh()->draw();
    return true;
}
