/*
 * Exercises the model registry, the clips, mesh and material a model holds, and loading through
 * Model and the resource loader. The fixture sets up storage in a temporary folder, so load tests
 * first write their files and then load them by name. Ownership is checked through reference
 * counts: a test releases what it created, and a model gives back what it retained when it goes.
 * Loaded models share the name "hero_model", so one must be released before the next can load.
 */
#include "native/graphics/3d/model.h"

#include "native/core/memory.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/md5_loader.h"
#include "native/graphics/material.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/texture.h"
#include "native/resources/resource_loader.h"
#include "tests/native/graphics/3d/model_files.h"
#include "tests/native/graphics/3d/model_texts.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace model_test {

using test::ModelFilesFixture;

// Makes a clip of one frame with default poses. The block comes from kiv_malloc as raw memory, so
// the poses are assigned before use, and it is not freed here once Anim::create has it. The caller
// holds the one reference.
Anim* clip(const char* name, int numJoints = 2) {
    JointPose* frames = static_cast<JointPose*>(kiv_malloc(uint32_t(sizeof(JointPose) * numJoints)));
    for (int j = 0; j < numJoints; ++j)
        frames[j] = JointPose{};
    return Anim::create(name, 1, numJoints, frames, 24);
}

// The name is stored as given; a test that wants the quotes of an MD5 file has to pass them. The
// pose keeps its default.
Joint joint(const char* name, int parent) {
    Joint j;
    j.name = name;
    j.parent = parent;
    return j;
}

TEST_F(ModelFilesFixture, CreateChecksNamesAndKeepsTheRegistrySorted) {
    // 31 characters are the longest accepted name and 32 the shortest refused one.
    const std::string name31(31, 'm'), name32(32, 'm');
    test::LogCapture log;
    Model* longest = Model::create(name31.c_str(), nullptr, nullptr, 0);
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(Model::create(name32.c_str(), nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(log.contains("Fail to create model! Name '" + name32 + "' is too long!\n"));
    // A null name asks for a generated one, which starts with "_mdl_" and differs from call to
    // call. An empty string is a name of its own, taken as it stands.
    Model* a = Model::create(nullptr, nullptr, nullptr, 0);
    Model* b = Model::create(nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(a && b);
    // rfind with position 0 can match at the very start and nowhere else, so this tests the
    // prefix.
    EXPECT_EQ(std::string(a->getName()).rfind("_mdl_", 0), 0u);
    EXPECT_STRNE(a->getName(), b->getName());
    Model* empty = Model::create("", nullptr, nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->getName(), "");
    // The empty name is registered like others, so a second one is a duplicate, even though
    // get("") does not find the first.
    EXPECT_EQ(Model::create("", nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(log.contains("Model with name '' already exists, adding failed!\n"));
    EXPECT_EQ(Model::get(a->getName()), a);
    EXPECT_EQ(Model::get(""), nullptr);
    EXPECT_EQ(Model::get(nullptr), nullptr);
    // Counts longest, a, b and empty; the refused creations leave nothing in the registry.
    EXPECT_EQ(Model::getNumModels(), 4u);
    // Creation gives one reference and get adds none that the test has to return, so a single
    // release takes a model out of the registry.
    for (Model* model : {longest, a, b, empty})
        model->release();
    EXPECT_EQ(Model::getNumModels(), 0u);
    EXPECT_EQ(Model::get(name31.c_str()), nullptr);
}

TEST_F(ModelFilesFixture, A65thModelIsRefused) {
    std::vector<Model*> models;
    for (unsigned i = 0; i < kMaxModels; ++i) {
        // Numbers from 100 to 163 have the same length, so the order by name is also the order of
        // creation.
        models.push_back(Model::create(("m" + std::to_string(100 + i)).c_str(), nullptr, nullptr, 0));
        ASSERT_NE(models.back(), nullptr) << i;
    }
    test::LogCapture log;
    // "m000" is not in use, so the refusal comes from the limit and not from a duplicate name.
    EXPECT_EQ(Model::create("m000", nullptr, nullptr, 0), nullptr);
    EXPECT_TRUE(log.contains("Fail to create model 'm000'! Max number of models (64) reached!"));
    for (unsigned i = 1; i < kMaxModels; ++i) // sorted by name
        EXPECT_LT(std::string(Model::get(models[i - 1]->getName())->getName()),
                  std::string(models[i]->getName()));
    // Releasing a model frees its place at once, and the name refused above is then accepted.
    models.back()->release();
    Model* again = Model::create("m000", nullptr, nullptr, 0);
    EXPECT_NE(again, nullptr);
    again->release();
    // This model was released above, so its pointer must leave the list before the loop releases
    // the rest.
    models.pop_back();
    for (Model* model : models)
        model->release();
}

TEST_F(ModelFilesFixture, JointsPastTheLimitAreDroppedAndLookedUpByExactName) {
    std::vector<Joint> joints;
    // Builds a chain: joint 0 gets parent -1 and each later joint hangs from the one before it.
    for (int i = 0; i < 30; ++i)
        joints.push_back(joint(("\"j" + std::to_string(i) + "\"").c_str(), i - 1));
    test::LogCapture log;
    Model* model = Model::create("hero", nullptr, joints.data(), 30);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->hasSkeleton());
    // Joints 0 to 23 are kept and the last six dropped; the model is still created, with a warning
    // in the log.
    EXPECT_EQ(model->getNumJoints(), 24u);
    EXPECT_TRUE(
        log.contains("Number of bones (30) is greater than max allowed (24) in model with name 'hero'!!!"));
    EXPECT_EQ(model->getJointIndex("\"j23\""), 23);
    EXPECT_EQ(model->getJointIndex("j23"), -1); // the quotes are part of the name
    EXPECT_EQ(model->getJointIndex("\"j24\""), -1);
    model->release();
}

TEST_F(ModelFilesFixture, ClipsAreKeptSortedByName) {
    Joint joints[2] = {joint("a", -1), joint("b", 0)};
    Model* model = Model::create("hero", nullptr, joints, 2);
    // Added in reverse order, so the indices checked below come from sorting and not from
    // insertion.
    for (const char* name : {"walk", "idle", "fire"}) {
        Anim* anim = clip(name);
        model->addAnim(anim);
        // One reference belongs to the test and one to the model. After the release the clip lives
        // on through the model alone.
        EXPECT_EQ(anim->getRefCount(), 2) << name;
        anim->release();
    }
    const struct {
        const char* name;
        // -1 means not found, which includes null, the empty name and a name that differs in case.
        int index;
    } cases[] = {{"fire", 0}, {"idle", 1}, {"walk", 2}, {"run", -1}, {"", -1}, {nullptr, -1}, {"Fire", -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(model->getAnimIndex(c.name), c.index) << (c.name ? c.name : "null");
        if (c.index >= 0) {
            EXPECT_STREQ(model->getAnim(unsigned(c.index))->getName(), c.name);
        }
    }
    EXPECT_EQ(model->getAnim(3), nullptr);
    // A -1 from getAnimIndex turns into the largest unsigned value, and getAnim must answer it
    // with null rather than read outside its list.
    EXPECT_EQ(model->getAnim(unsigned(-1)), nullptr);

    test::LogCapture log;
    Anim* twin = clip("idle");
    model->addAnim(twin);
    EXPECT_TRUE(log.contains("Anim with name 'idle' already exists, adding failed!\n"));
    // A refused clip is not retained, so the caller's release is the last one.
    EXPECT_EQ(twin->getRefCount(), 1);
    twin->release();
    model->addAnim(nullptr);
    EXPECT_EQ(model->getNumAnims(), 3u);
    model->release();
}

TEST_F(ModelFilesFixture, A33rdClipIsRefusedAndAModelWithoutJointsTakesNone) {
    Joint joints[2] = {joint("a", -1), joint("b", 0)};
    Model* model = Model::create("hero", nullptr, joints, 2);
    for (unsigned i = 0; i < kMaxModelAnims; ++i) {
        // The names run from "c10" to "c41". The extra "c00" would sort before them, so index 0
        // still being "c10" shows that the refusal moved nothing.
        Anim* anim = clip(("c" + std::to_string(10 + i)).c_str());
        model->addAnim(anim);
        anim->release();
    }
    test::LogCapture log;
    Anim* extra = clip("c00");
    model->addAnim(extra);
    EXPECT_TRUE(log.contains("Fail to add anim 'c00' to model 'hero'! Max number of anims (32) reached!"));
    EXPECT_EQ(extra->getRefCount(), 1);
    EXPECT_EQ(model->getNumAnims(), 32u);
    EXPECT_STREQ(model->getAnim(0)->getName(), "c10");

    Model* plain = Model::create("gun", nullptr, nullptr, 0);
    // Drops the message of the refusal above, since the next check expects an empty log: a model
    // without joints ignores a clip silently.
    log.clear();
    plain->addAnim(extra);
    EXPECT_EQ(plain->getNumAnims(), 0u);
    EXPECT_EQ(log.text(), "");
    extra->release();
    plain->release();
    model->release(); // releases its 32 clips
}

TEST_F(ModelFilesFixture, MeshAndMaterialAreRetainedAndReleased) {
    Mesh* mesh = Mesh::createMesh();
    Texture* texture = Texture::create(Texture::tfRGBA8888, 4, 4, 0xffffffffu, "white");
    Material* material = Material::create(texture, "white_mat", nullptr);
    Model* model = Model::create("m", mesh, nullptr, 0);
    EXPECT_EQ(mesh->getRefCount(), 2);
    model->setMaterial(material);
    EXPECT_EQ(material->getRefCount(), 2);
    // Setting the mesh the model already has must not change the count in either direction.
    model->setMesh(mesh); // the same mesh: nothing changes
    EXPECT_EQ(mesh->getRefCount(), 2);
    model->setMesh(nullptr);
    EXPECT_EQ(mesh->getRefCount(), 1);
    // Gives the mesh back to the model, so that the release below has both a mesh and a material
    // to let go.
    model->setMesh(mesh);
    model->release();
    EXPECT_EQ(mesh->getRefCount(), 1);
    EXPECT_EQ(material->getRefCount(), 1);
    mesh->release();
    material->release();
    texture->release();
}

TEST_F(ModelFilesFixture, LoadChoosesTheLoaderByExtension) {
    write("models/hero.md5mesh", test::kTwoJointMesh);
    write("gun.obj", test::kSquareObj);
    // An MD5 text under a foreign extension: it loads with a skeleton, so an extension other than
    // .obj leads to the MD5 loader.
    write("gun.dae", test::kTwoJointMesh);
    write("models/gun.obj", test::kSquareObj);
    const struct {
        const char* name;
        const char* folder;
        // Decides the extension when the name has none: "hero" becomes hero.md5mesh and "gun"
        // becomes gun.obj. A name with its own extension overrides it, as "gun.obj" with true
        // shows.
        bool md5;
        // The folder is joined with a slash, and an empty folder adds none, so the path does not
        // begin with one.
        const char* missingPath; // the path a failed load names
        bool skeleton;
    } cases[] = {
        {"hero", "models", true, "models/hero.md5mesh", true},
        {"gun", "models", false, "models/gun.obj", false},
        {"gun.obj", "", true, "gun.obj", false},
        {"gun.obj", "", false, "gun.obj", false},
        {"gun.dae", "", false, "gun.dae", true},
        {"hero", "", true, "hero.md5mesh", true},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        Model* model = Model::load(c.name, c.folder, c.md5);
        const std::string missing = std::string("Can't load mesh '") + c.missingPath + "'!\n";
        if (model) {
            EXPECT_STREQ(model->getName(), "hero_model") << c.name;
            EXPECT_EQ(model->hasSkeleton(), c.skeleton) << c.name;
            EXPECT_EQ(model->getNumJoints(), c.skeleton ? 2u : 0u) << c.name;
            ASSERT_NE(model->getMesh(), nullptr);
            // Loading must drop its own reference after handing the mesh over, or the mesh would
            // outlive the model.
            EXPECT_EQ(model->getMesh()->getRefCount(), 1) << c.name; // held by the model alone
            // The two squares give 12 indices; a mesh from an .obj file is drawn without indices
            // and reports 0.
            EXPECT_EQ(model->getMesh()->getNumIndices(), c.skeleton ? 12u : 0u) << c.name;
            EXPECT_FALSE(log.contains("Can't load mesh")) << c.name;
            // Needed inside the loop: the next load uses the same model name and would be refused
            // as a duplicate.
            model->release();
        } else {
            EXPECT_TRUE(log.contains(missing)) << c.name << "\n" << log.text();
            // Catches a failed load in a case whose file was written, which the log check alone
            // would accept.
            EXPECT_STREQ(c.missingPath, "hero.md5mesh") << c.name; // the only file not written
        }
    }
}

TEST_F(ModelFilesFixture, LoadKeepsAtMost24JointsAndNoBoneIndexPastThem) {
    std::string text = "MD5Version 10\nnumJoints 30\nnumMeshes 1\njoints {\n";
    for (int j = 0; j < 30; ++j)
        text += "\"j" + std::to_string(j) + "\" " + (j ? "0" : "-1") + " ( 0 0 0 ) ( 0 0 0 )\n";
    // The first corner is split between joint 29, past the 24 kept, and joint 23, the last one
    // kept, so the load meets both sides of the limit in one vertex.
    text += "}\nmesh {\nnumverts 3\nvert 0 ( 0 0 ) 0 2\nvert 1 ( 1 0 ) 2 1\nvert 2 ( 0 1 ) 3 1\nnumtris 1\n"
            "tri 0 0 1 2\nnumweights 4\nweight 0 29 0.5 ( 0 0 0 )\nweight 1 23 0.5 ( 0 0 0 )\n"
            "weight 2 0 1 ( 1 0 0 )\nweight 3 0 1 ( 0 1 0 )\n}\n";
    write("big.md5mesh", text);
    test::LogCapture log;
    Model* model = Model::load("big", "", true);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->getNumJoints(), 24u);
    EXPECT_TRUE(log.contains(
        "Number of bones (30) is greater than max allowed (24) in model with name 'hero_model'!!!"));
    EXPECT_EQ(model->getJointIndex("\"j23\""), 23);
    EXPECT_EQ(model->getJointIndex("\"j24\""), -1);
    model->release();
}

TEST_F(ModelFilesFixture, ASecondLoadWaitsForTheFirstModelToGo) {
    write("gun.obj", test::kSquareObj);
    Model* first = Model::load("gun.obj", "", false);
    ASSERT_NE(first, nullptr);
    test::LogCapture log;
    // The name does not depend on the file, so a second load collides with the first model while
    // that one is alive.
    EXPECT_EQ(Model::load("gun.obj", "", false), nullptr);
    EXPECT_TRUE(log.contains("Model with name 'hero_model' already exists, adding failed!\n"));
    EXPECT_EQ(Mesh::getNumMeshes(), 1u); // the second mesh went with the refusal
    first->release();
    Model* second = Model::load("gun.obj", "", false);
    EXPECT_NE(second, nullptr);
    second->release();
}

TEST_F(ModelFilesFixture, LoadAnimationNamesTheClipAfterItsName) {
    write("animations/walk.md5anim", test::kArmClip);
    // The same valid clip under another extension, so the refusal below can only be due to the
    // name.
    write("walk.anm", test::kArmClip);
    test::LogCapture log;
    EXPECT_EQ(Model::loadAnimation("walk.anm", ""), nullptr);
    EXPECT_TRUE(log.contains("file extension '.anm' not much extension for 3d animations(.md5anim only).\n"));
    Anim* walk = Model::loadAnimation("walk", "animations");
    ASSERT_NE(walk, nullptr);
    EXPECT_STREQ(walk->getName(), "walk");
    EXPECT_EQ(walk->getNumFrames(), 3);
    walk->release();
    Anim* named = Model::loadAnimation("walk.md5anim", "animations");
    ASSERT_NE(named, nullptr);
    // The clip is named after the argument as given: the folder is left out, a typed extension
    // stays, and an added one does not show.
    EXPECT_STREQ(named->getName(), "walk.md5anim");
    named->release();
    // A missing file leaves two messages, one from opening it and one from the load, both with the
    // completed path.
    EXPECT_EQ(Model::loadAnimation("run", "animations"), nullptr);
    EXPECT_TRUE(log.contains("error: couldn't open 'animations/run.md5anim'!\n"));
    EXPECT_TRUE(log.contains("Can't load animation 'animations/run.md5anim'!\n"));
}

TEST_F(ModelFilesFixture, TheResourceLoaderLoadsModelsButCannotUnloadThem) {
    write("models/gun.obj", test::kSquareObj);
    resource_loader::init();
    using namespace resource_loader;
    const struct {
        int type;
        const char* name;
        const char* folder;
        // The refused cases are a name that climbs out of its folder, a folder starting with a
        // slash, a name with a blank, and a file that does not exist.
        bool loads;
    } cases[] = {
        {rtModel, "gun.obj", "models", true},      {rtModel, "../gun.obj", "models", false},
        {rtModel, "gun.obj", "/models", false},    {rtAnimation, "w alk", "models", false},
        {rtModel, "missing.obj", "models", false},
    };
    test::LogCapture log;
    for (const auto& c : cases) {
        EXPECT_EQ(loadInstantly(c.type, c.name, c.folder, file::stData), c.loads) << c.name;
        if (c.loads) {
            // Unloading a model reports failure and the state must stay rsLoaded, so the loader's
            // record still matches the living model.
            EXPECT_FALSE(unloadInstantly(c.type, c.name, c.folder, file::stData)) << c.name;
            EXPECT_EQ(getResourceState(c.type, c.name, c.folder, file::stData), rsLoaded) << c.name;
        }
    }
    EXPECT_NE(Model::get("hero_model"), nullptr);
    // A clip goes through Model::loadAnimation (a loaded one would outlive the loader).
    EXPECT_FALSE(loadInstantly(rtAnimation, "run", "models", file::stData));
    EXPECT_TRUE(log.contains("Can't load animation 'models/run.md5anim'!\n"));
    // Shutting the loader down does not release the model, so the test has to do it afterwards,
    // before the fixture takes down the renderer.
    resource_loader::shutdown();
    // The loader kept its objects; they are still alive.
    Model::get("hero_model")->release();
}

} // namespace model_test
