/*
 * Checks entities apart from drawing: their pool and the renderer's lists, the playing and fading
 * of clips, the poses that result, and the links between parents and children. The fixture makes
 * one model with joints and clips and one without either. Clips move joint 1 by one unit a frame
 * at 24 frames a second, so the position after an update can be worked out from the time. Pose and
 * attached position change only in update(), so a parent has to be updated before a child that
 * follows it. Entities hold a reference to their model, and each test removes its own entities
 * unless it leaves that to Render::shutdown().
 */
#include "native/graphics/3d/entity.h"

#include "native/core/memory.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/model.h"
#include "tests/native/graphics/3d/model_files.h"
#include "tests/support/log_capture.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entity_test {

// A model of four joints at (j, 2j, 3j) and clips "a", "b", "c" of 24 frames at 24 fps (one
// second) that move joint 1 along x by the frame number, plus clip "d" of the wrong joint count.
class EntityFixture : public test::ModelFilesFixture {
protected:
    void SetUp() override {
        ModelFilesFixture::SetUp();
        // The models are made only if the base fixture came up; TearDown tests them for null for
        // the same reason.
        if (HasFatalFailure()) return;
        Joint joints[kNumJoints];
        for (int j = 0; j < kNumJoints; ++j) {
            // The joints form a line, each the child of the one before it, and the root's parent
            // is -1.
            joints[j].parent = j - 1;
            joints[j].name.formatTruncated("j%d", j);
            joints[j].pose.position = glm::vec3(float(j), 2.0f * j, 3.0f * j);
        }
        // The null mesh is enough here, as nothing in these tests is drawn.
        model = Model::create("hero", nullptr, joints, kNumJoints);
        for (const char* name : {"a", "b", "c"})
            addClip(name, kNumJoints, glm::vec3(1, 0, 0));
        // Five joints against the model's four: the clip can be added and played, but it must not
        // change a pose.
        addClip("d", kNumJoints + 1, glm::vec3(1, 0, 0));
        addClip("up", kNumJoints, glm::vec3(0, 1, 0));
        plain = Model::create("gun", nullptr, nullptr, 0);
    }
    void TearDown() override {
        if (model) model->release();
        if (plain) plain->release();
        ModelFilesFixture::TearDown();
    }
    // In frame f joint 1 is step x f away from its bind position and the other joints stay put. At
    // 24 frames a second, 0.5 s gives an offset of 12. The model keeps the clip, so the local
    // reference is released at the end.
    void addClip(const char* name, int numJoints, const glm::vec3& step) {
        const int numFrames = 24;
        JointPose* frames =
            static_cast<JointPose*>(kiv_malloc(uint32_t(sizeof(JointPose) * numFrames * numJoints)));
        for (int f = 0; f < numFrames; ++f)
            for (int j = 0; j < numJoints; ++j) {
                // kiv_malloc returns raw memory, so each pose gets its default values, orientation
                // included, before its position is set.
                frames[f * numJoints + j] = JointPose{};
                frames[f * numJoints + j].position = glm::vec3(float(j), 2.0f * j, 3.0f * j);
                if (j == 1) frames[f * numJoints + j].position += step * float(f);
            }
        Anim* anim = Anim::create(name, numFrames, numJoints, frames, 24);
        model->addAnim(anim);
        anim->release();
    }
    // For an unknown name this gives an index that play and stop ignore, which the case with clip
    // "x" relies on.
    int index(const char* clip) const { return model->getAnimIndex(clip); }
    // The name of a track's clip, "" for an empty track.
    static std::string clipOf(const Entity::AnimTrack& track) {
        return track.anim ? track.anim->getName() : "";
    }

    static constexpr int kNumJoints = 4;
    Model* model = nullptr;
    Model* plain = nullptr;
};

TEST_F(EntityFixture, ThePoolHolds256) {
    std::vector<Entity*> entities;
    for (unsigned i = 0; i < kMaxEntities; ++i) {
        entities.push_back(Entity::create(plain, "e", kNoRenderList));
        ASSERT_NE(entities.back(), nullptr) << i;
    }
    test::LogCapture log;
    // With all 256 places taken, create returns null and logs nothing, so a caller learns of it
    // only from the result.
    EXPECT_EQ(Entity::create(plain, "one too many", kNoRenderList), nullptr);
    EXPECT_EQ(log.text(), "");
    // A removed entity's place can be used again at once.
    Entity::remove(entities.back());
    entities.back() = Entity::create(plain, "again", kNoRenderList);
    EXPECT_NE(entities.back(), nullptr);
    EXPECT_EQ(Entity::create(nullptr, "no model", kNoRenderList), nullptr);
    // One reference is the fixture's and one belongs to each live entity. The two refused calls
    // took none, or the count would be higher.
    EXPECT_EQ(plain->getRefCount(), 1 + int(kMaxEntities));
    for (Entity* entity : entities)
        Entity::remove(entity);
    EXPECT_EQ(plain->getRefCount(), 1);
    Entity::remove(nullptr);
}

TEST_F(EntityFixture, RendererLists) {
    Render* render = Render::getInstance();
    Entity* e0 = Entity::create(plain, "e0", 0);
    Entity* e1 = Entity::create(plain, "e1", 0);
    Entity* none = Entity::create(plain, "none", kNoRenderList);
    // There is no list 7; the entity is still created but belongs to no list.
    Entity* odd = Entity::create(plain, "odd", 7);
    EXPECT_EQ(render->getNumEntities(0), 2u);
    EXPECT_EQ(render->getNumEntities(1), 0u);
    EXPECT_EQ(none->getRenderList(), kNoRenderList);
    EXPECT_EQ(odd->getRenderList(), kNoRenderList);
    render->addEntity(e0, 1); // moves
    EXPECT_EQ(e0->getRenderList(), 1);
    EXPECT_EQ(render->getNumEntities(0), 1u);
    // With e0 gone, e1 has moved from index 1 to index 0, so an index into a list does not stay
    // valid when an entity leaves it.
    EXPECT_EQ(render->getEntity(0, 0), e1);
    EXPECT_EQ(render->getEntity(1, 0), e0);
    render->addEntity(e0, 1); // already there
    // An unknown list or a null entity changes nothing: e0 stays in list 1 and is counted once.
    render->addEntity(e0, 2);
    render->addEntity(nullptr, 0);
    EXPECT_EQ(render->getNumEntities(1), 1u);
    Entity::remove(none); // in no list: the lists stay
    EXPECT_EQ(render->getNumEntities(0) + render->getNumEntities(1), 2u);
    Entity::remove(e1);
    EXPECT_EQ(render->getNumEntities(0), 0u);
    // Taking an entity out of its list does not destroy it, so e0 still has to be removed below.
    render->removeEntity(e0);
    EXPECT_EQ(e0->getRenderList(), kNoRenderList);
    EXPECT_EQ(render->getNumEntities(1), 0u);
    Entity::remove(e0);
    Entity::remove(odd);
}

TEST_F(EntityFixture, AListTakesUpTo256) {
    Render* render = Render::getInstance();
    std::vector<Entity*> entities;
    for (unsigned i = 0; i < kMaxListEntities; ++i)
        entities.push_back(Entity::create(plain, "e", 0));
    EXPECT_EQ(render->getNumEntities(0), 256u);
    Entity::remove(entities[10]);
    EXPECT_EQ(render->getEntity(0, 10), entities[255]); // the last takes the hole
    // The removed pointer leaves the local vector too, or the loop below would remove that entity
    // a second time.
    entities.erase(entities.begin() + 10);
    for (Entity* entity : entities)
        Entity::remove(entity);
    EXPECT_EQ(render->getNumEntities(0), 0u);
}

TEST_F(EntityFixture, ShutdownRemovesForgottenEntities) {
    Entity::create(plain, "a", 0);
    Entity::create(model, "b", 1);
    Entity::create(plain, "c", 1);
    test::LogCapture log;
    // Shutdown removes the three entities itself, in whichever list they are, and gives back their
    // model references; only the fixture's own are left.
    Render::shutdown();
    EXPECT_TRUE(log.contains("num forgotten entities on render::shutdown is 3"));
    EXPECT_EQ(model->getRefCount(), 1);
    EXPECT_EQ(plain->getRefCount(), 1);
}

// One call on the entity under test. For 's' and 'l' the value is not used, and 'u' uses no clip
// name.
struct Step {
    char op; // 'p' play, 's' stop, 'u' update, 'l' loop on, 'v' speed
    const char* clip;
    float value; // blend time, dt or speed
};

// The steps to run and the state expected on channel 0 afterwards. An empty clip name stands for
// an empty track, and mainTime is the main clip's time in seconds.
struct ChannelCase {
    const char* name;
    std::vector<Step> steps;
    // The main clip is tracks[0] and the one fading in is tracks[1]. During a fade the old clip
    // stays the main one.
    const char* main;
    const char* blendIn;
    float blendDuration, blendTime, mainTime;
};

// Clips last one second. In a fade of 0.5 s, updates of 0.25 and 0.3 pass its end, so b becomes
// the main clip and keeps its own time, 0.55. Replacing b by c during a fade starts the fade again
// at 0 but leaves a at 0.2.
TEST_F(EntityFixture, ChannelsPlayFadeAndStop) {
    // Without looping, 0.7 + 0.7 stops at 1.0; with it, 1.4 wraps to 0.4, and backwards 0 - 0.3
    // wraps to 0.7. A restart resets loop and speed: 1.5 s then ends at 1.0, while looping at
    // speed 3 would have given 4.5, wrapped to 0.5.
    const ChannelCase cases[] = {
        {"play on an idle channel starts at once", {{'p', "a", 0.5f}}, "a", "", 0, 0, 0},
        {"a second play fades", {{'p', "a", 0.5f}, {'p', "b", 0.5f}}, "a", "b", 0.5f, 0, 0},
        {"in the middle of the fade",
         {{'p', "a", 0.5f}, {'p', "b", 0.5f}, {'u', "", 0.25f}},
         "a",
         "b",
         0.5f,
         0.25f,
         0.25f},
        {"after the fade",
         {{'p', "a", 0.5f}, {'p', "b", 0.5f}, {'u', "", 0.25f}, {'u', "", 0.3f}},
         "b",
         "",
         0,
         0,
         0.55f},
        {"stop of the blend-in clip ends the fade",
         {{'p', "a", 0.5f}, {'p', "b", 0.5f}, {'s', "b", 0}},
         "a",
         "",
         0,
         0,
         0},
        {"stop of the main clip promotes the blend-in one",
         {{'p', "a", 0.5f}, {'p', "b", 0.5f}, {'s', "a", 0}},
         "b",
         "",
         0,
         0,
         0},
        {"play without fade restarts", {{'p', "a", 0.5f}, {'p', "b", 0.5f}, {'p', "c", 0}}, "c", "", 0, 0, 0},
        {"a new fade replaces the blend-in clip",
         {{'p', "a", 0}, {'p', "b", 0.5f}, {'u', "", 0.2f}, {'p', "c", 1.0f}},
         "a",
         "c",
         1.0f,
         0,
         0.2f},
        {"stop of the only clip idles", {{'p', "a", 0}, {'s', "a", 0}}, "", "", 0, 0, 0},
        {"stop of another clip changes nothing",
         {{'p', "a", 0}, {'u', "", 0.1f}, {'s', "b", 0}},
         "a",
         "",
         0,
         0,
         0.1f},
        {"unknown clips are ignored", {{'p', "x", 0}, {'p', "a", 0}, {'s', "x", 0}}, "a", "", 0, 0, 0},
        {"a non-looping clip holds at its end",
         {{'p', "a", 0}, {'u', "", 0.7f}, {'u', "", 0.7f}},
         "a",
         "",
         0,
         0,
         1.0f},
        {"backwards it holds at 0",
         {{'p', "a", 0}, {'u', "", 0.3f}, {'v', "a", -1}, {'u', "", 0.5f}},
         "a",
         "",
         0,
         0,
         0},
        {"looping forwards wraps",
         {{'p', "a", 0}, {'l', "a", 0}, {'u', "", 0.7f}, {'u', "", 0.7f}},
         "a",
         "",
         0,
         0,
         0.4f},
        {"looping backwards wraps",
         {{'p', "a", 0}, {'l', "a", 0}, {'v', "a", -1}, {'u', "", 0.3f}},
         "a",
         "",
         0,
         0,
         0.7f},
        {"double speed", {{'p', "a", 0}, {'v', "a", 2}, {'u', "", 0.2f}}, "a", "", 0, 0, 0.4f},
        {"a restarted clip loses loop and speed",
         {{'p', "a", 0}, {'l', "a", 0}, {'v', "a", 3}, {'p', "a", 0}, {'u', "", 1.5f}},
         "a",
         "",
         0,
         0,
         1.0f},
    };
    for (const ChannelCase& c : cases) {
        // Tracks, loop and speed settings live in the entity, so each case needs a new one.
        Entity* entity = Entity::create(model, "e", kNoRenderList);
        for (const Step& step : c.steps) {
            const int clip = index(step.clip);
            switch (step.op) {
            case 'p':
                entity->play(clip, 0, step.value);
                break;
            case 's':
                entity->stop(clip, 0);
                break;
            case 'u':
                entity->update(step.value);
                break;
            // Loop and speed are set for a clip, without naming a channel.
            case 'l':
                entity->setAnimLoop(clip, true);
                break;
            case 'v':
                entity->setAnimSpeedCoef(clip, step.value);
                break;
            }
        }
        // The channel is part of the entity, so all checks on it come before the entity is
        // removed.
        const Entity::AnimChannel* channel = entity->getChannel(0);
        EXPECT_EQ(clipOf(channel->tracks[0]), c.main) << c.name;
        EXPECT_EQ(clipOf(channel->tracks[1]), c.blendIn) << c.name;
        EXPECT_FLOAT_EQ(channel->blendDuration, c.blendDuration) << c.name;
        EXPECT_FLOAT_EQ(channel->blendTime, c.blendTime) << c.name;
        EXPECT_NEAR(channel->tracks[0].time, c.mainTime, 1e-5f) << c.name;
        EXPECT_EQ(clipOf(entity->getChannel(1)->tracks[0]), "") << c.name; // channel 1 untouched
        Entity::remove(entity);
    }
}

TEST_F(EntityFixture, ChannelsAndIndicesOutOfRangeAreIgnored) {
    Entity* entity = Entity::create(model, "e", kNoRenderList);
    // Channels 0 and 1 are the only ones; 2 is refused by play and stop, and getChannel returns
    // null for it.
    entity->play(index("a"), 2, 0);
    entity->play(-1, 0, 0);
    entity->play(99, 0, 0);
    EXPECT_EQ(entity->getChannel(0)->tracks[0].anim, nullptr);
    EXPECT_EQ(entity->getChannel(2), nullptr);
    entity->play(index("a"), 1, 0);
    // The clip plays on channel 1, and a stop on a channel that does not exist must not reach it
    // there.
    entity->stop(index("a"), 2);
    EXPECT_NE(entity->getChannel(1)->tracks[0].anim, nullptr);
    Entity::remove(entity);
}

// Joint 1 is at (1, 2, 3) in the bind pose. Clip a at 0.5 s replaces it with (13, 2, 3), and "up"
// on channel 1 adds only its difference from the bind pose, 12 in y, which gives (13, 14, 3).
// Adding the clip's full position would give (14, 16, 6).
TEST_F(EntityFixture, PosesStartFromTheBindPoseAndChannelsStack) {
    const struct {
        const char* name;
        const char* channel0;
        const char* channel1;
        float time;
        glm::vec3 joint1;
    } cases[] = {
        {"no clip: the bind pose", nullptr, nullptr, 0.5f, {1, 2, 3}},
        {"channel 0 replaces", "a", nullptr, 0.5f, {13, 2, 3}},
        {"channel 1 adds its offsets", "a", "up", 0.5f, {13, 14, 3}},
        {"channel 1 alone", nullptr, "up", 0.25f, {1, 8, 3}},
        {"a clip of another joint count adds nothing", "d", nullptr, 0.5f, {1, 2, 3}},
        {"nor on channel 1", "a", "d", 0.5f, {13, 2, 3}},
    };
    for (const auto& c : cases) {
        Entity* entity = Entity::create(model, "e", kNoRenderList);
        // The pose memory is shared between entities. After this update it has joint 1 at x 1 + 18
        // = 19, which would show in the result if the next update did not begin from the bind
        // pose.
        Entity* other = Entity::create(model, "other", kNoRenderList);
        other->play(index("c"), 0, 0);
        other->update(0.75f); // leaves its work in the shared pose
        if (c.channel0) entity->play(index(c.channel0), 0, 0);
        if (c.channel1) entity->play(index(c.channel1), 1, 0);
        entity->update(c.time);
        ASSERT_NE(entity->getPose(), nullptr);
        EXPECT_NEAR(glm::distance(entity->getPose()[1].position, c.joint1), 0.0f, 1e-4f) << c.name;
        // Joint 2 keeps its place although its parent, joint 1, has moved: positions in a pose are
        // relative to the model, not to the parent joint.
        EXPECT_EQ(entity->getPose()[2].position, glm::vec3(2, 4, 6)) << c.name;
        Entity::remove(entity);
        Entity::remove(other);
    }
}

TEST_F(EntityFixture, ACrossFadeBlendsTheTwoClips) {
    Entity* entity = Entity::create(model, "e", kNoRenderList);
    entity->play(index("a"), 0, 0);
    entity->play(index("up"), 0, 1.0f);
    entity->update(0.5f); // a at 0.5 s: x + 12; up at 0.5 s: y + 12; half way
    // Half of the one second fade has passed, so the result is the middle of (13, 2, 3) and (1,
    // 14, 3).
    EXPECT_NEAR(glm::distance(entity->getPose()[1].position, glm::vec3(7, 8, 3)), 0.0f, 1e-4f);
    Entity::remove(entity);
}

TEST_F(EntityFixture, JointPositionsAndParents) {
    // Joint -1 stands for the parent's own origin, whereas a joint past the last one gives (0, 0,
    // 0) and not the parent's position.
    const struct {
        bool yInverted;
        int joint;
        glm::vec3 position;
    } cases[] = {
        {false, 3, {16, 32, 18}}, // (10, 20, 0) + 2 x (3, 6, 9)
        {true, 3, {16, 8, 18}},   // mirrored in y around the entity
        {false, -1, {10, 20, 0}}, // the parent's origin
        {false, 4, {0, 0, 0}},    // past the joints
        {true, 0, {10, 20, 0}},
    };
    for (const auto& c : cases) {
        // The flag sits on the renderer's camera and reaches all joint positions: joint 3 is 2 x 6
        // = 12 away in y, so it is at 32 normally and at 8 when inverted. It outlives the loop and
        // is set back after it.
        Render::getInstance()->get3DCamera()->setYInverted(c.yInverted);
        Entity* parent = Entity::create(model, "parent", kNoRenderList);
        Entity* child = Entity::create(plain, "child", kNoRenderList);
        parent->setPosition(glm::vec3(10, 20, 0));
        parent->setScale(glm::vec3(2));
        // The child reads the joint from the parent's pose, so the parent needs this update first.
        parent->update(0);
        child->setParent(parent, c.joint);
        child->update(0);
        EXPECT_EQ(child->getPosition(), c.position) << c.joint << " inverted " << c.yInverted;
        EXPECT_EQ(child->getScale(), glm::vec3(2));
        // getJointPosition takes an unsigned index, so -1, which only setParent understands, can't
        // be asked for here.
        if (c.joint >= 0) {
            EXPECT_EQ(parent->getJointPosition(unsigned(c.joint)), c.position);
        }
        // Detached, it keeps where it was and no longer follows.
        child->setParent(nullptr, 0);
        parent->setPosition(glm::vec3(50, 50, 50));
        parent->update(0);
        child->update(0);
        EXPECT_EQ(child->getPosition(), c.position);
        EXPECT_EQ(child->getParent(), nullptr);
        Entity::remove(child);
        Entity::remove(parent);
    }
    Render::getInstance()->get3DCamera()->setYInverted(false);
    Entity* plainEntity = Entity::create(plain, "p", kNoRenderList);
    // A model without joints gives the zero position and the identity rotation, whose w comes
    // first in the constructor.
    EXPECT_EQ(plainEntity->getJointPosition(0), glm::vec3(0));
    EXPECT_EQ(plainEntity->getJointRotation(0), glm::quat(1, 0, 0, 0));
    Entity::remove(plainEntity);
}

// Strings together the names along the next links, one letter each in these tests. It stops only
// at a null link, so a chain closed into a ring would keep it running for ever.
std::string chain(const Entity* first) {
    std::string out;
    for (const Entity* e = first; e; e = e->getNext())
        out += e->getName();
    return out;
}

TEST_F(EntityFixture, ChainsPutChildrenBehindParentsAndNeverCloseOnThemselves) {
    Entity* hero = Entity::create(model, "H", kNoRenderList);
    Entity* weapon = Entity::create(model, "W", kNoRenderList);
    Entity* flash = Entity::create(plain, "F", kNoRenderList);
    Entity* shield = Entity::create(plain, "S", kNoRenderList);
    // A child is put directly behind its parent: HW, then HWF, then S goes between H and W, giving
    // HSWF. Each parent therefore comes before its children.
    weapon->setParent(hero, 1);
    flash->setParent(weapon, 2);
    shield->setParent(hero, 3);
    EXPECT_EQ(chain(hero), "HSWF");
    EXPECT_EQ(Entity::getEntityByName(hero, "F"), flash);
    EXPECT_EQ(Entity::getEntityByName(hero, "X"), nullptr);
    EXPECT_EQ(Entity::getEntityByName(weapon, "H"), nullptr); // only along the next links

    hero->setParent(hero, 0);  // itself
    // The flash is in the chain that hero heads, so this link would make a ring. The call is
    // refused and both chain and parent stay as they were.
    hero->setParent(flash, 0); // the first of the chain would take its own new parent along
    EXPECT_EQ(chain(hero), "HSWF");
    EXPECT_EQ(hero->getParent(), nullptr);

    Entity* other = Entity::create(model, "O", kNoRenderList);
    hero->setParent(other, -1); // the whole chain moves behind the new parent
    EXPECT_EQ(chain(other), "OHSWF");
    // The weapon is taken out and put directly behind its new parent: OHSWF becomes OHSF and then
    // OHSWF again. The text is the same, so the parent is checked as well.
    weapon->setParent(shield, 0); // a node in the middle moves alone
    EXPECT_EQ(chain(other), "OHSWF");
    EXPECT_EQ(weapon->getParent(), shield);
    // Detaching takes out the shield alone; the weapon behind it stays in the old chain.
    shield->setParent(nullptr, 0);
    EXPECT_EQ(chain(other), "OHWF");
    EXPECT_EQ(chain(shield), "S");
    // The parents go first here, which works because removing an entity detaches its children.
    for (Entity* e : {other, hero, weapon, flash, shield})
        Entity::remove(e);
}

TEST_F(EntityFixture, RemovingAParentDetachesItsChildren) {
    Entity* parent = Entity::create(model, "P", kNoRenderList);
    Entity* child = Entity::create(plain, "C", kNoRenderList);
    Entity* grandchild = Entity::create(plain, "G", kNoRenderList);
    parent->setPosition(glm::vec3(5, 6, 7));
    parent->update(0);
    child->setParent(parent, 2);
    grandchild->setParent(child, -1);
    // Puts the child at (5, 6, 7) + (2, 4, 6) = (7, 10, 13), the position it has to keep once the
    // parent is gone.
    child->update(0);
    grandchild->update(0);
    Entity::remove(parent);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(child->getParentJoint(), -1);
    // Only direct children lose their parent; the grandchild stays attached and linked, so the
    // child now heads the chain CG.
    EXPECT_EQ(grandchild->getParent(), child);
    child->update(0.1f); // reads no freed parent
    EXPECT_EQ(child->getPosition(), glm::vec3(7, 10, 13));
    EXPECT_EQ(chain(child), "CG");
    Entity::remove(child);
    Entity::remove(grandchild);
}

TEST_F(EntityFixture, ShaderMaterialByKindAndMaterialOverride) {
    Entity* skinned = Entity::create(model, "s", kNoRenderList);
    Entity* rigid = Entity::create(plain, "r", kNoRenderList);
    // The choice depends on whether the model has joints: 2 with them, 1 without.
    EXPECT_EQ(skinned->getShaderMaterial(), SSIEntityDefault::getShaderMaterial(2));
    EXPECT_EQ(rigid->getShaderMaterial(), SSIEntityDefault::getShaderMaterial(1));
    // Index 6 lies past the last material and gives null, unlike the valid indices that merely
    // have no program.
    EXPECT_EQ(SSIEntityDefault::getShaderMaterial(6), nullptr);
    // Without joints there is nothing to pose, so callers have to expect null here.
    EXPECT_EQ(rigid->getPose(), nullptr);
    EXPECT_EQ(rigid->getRenderState().blendMode, 6);
    EXPECT_TRUE(rigid->getRenderState().cullFaces);
    Entity::remove(skinned);
    Entity::remove(rigid);
}

} // namespace entity_test
