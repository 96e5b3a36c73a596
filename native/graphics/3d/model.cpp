/*
 * Keeps a name-sorted table of live models and builds models and animation clips from files of the
 * data storage. init creates the lock the table functions take and gives the resource loader two
 * wrappers, which check names and then call the same load functions as direct callers. load picks
 * a mesh loader by extension and passes the result to create, which enters the model in the table.
 * The table adds no reference of its own, and functions on a single model take no lock.
 */
#include "native/graphics/3d/model.h"

#include "native/core/critical_section.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/md5_loader.h"
#include "native/graphics/3d/obj_loader.h"
#include "native/graphics/material.h"
#include "native/graphics/render/mesh.h"
#include "native/resources/resource_loader.h"
#include "native/tools/sorted_by_name.h"
#include "native/tools/tools.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

using Lock = task::ScopedLock;

constinit SimpleArray<Model*, kMaxModels> gModels;
task::CriticalSection* gModelsLock = nullptr;

// Every load uses this one name, so while such a model is registered create refuses the next one
// and load returns null.
constexpr char kLoadedModelName[] = "hero_model";

// "folder/name" (or name alone) plus the extension; false when it does not fit a path.
bool makePath(const char* folder, const char* name, const char* extension, file::Path& out) {
    char path[file::kPathSize];
    // snprintf returns the length the whole text needs, so a result of the buffer size or more
    // means it was cut. "models", "hero" and ".obj" give "models/hero.obj"; an empty folder adds
    // no slash.
    const int length =
        std::snprintf(path, sizeof(path), "%s%s%s%s", folder, folder[0] ? "/" : "", name, extension);
    if (length < 0 || length >= int(sizeof(path))) {
        KIV_LOG_ERROR("Path of '%s' is too long!\n", name);
        return false;
    }
    out = path;
    return true;
}

// The resource loader's operations: names from scripts and content are checked as file names of
// the data storage, which the loads read. Models and clips cannot be unloaded.
bool isSafe(const char* name, const char* directory) {
    if (!name || !directory) return false;
    file::Path path, full;
    return makePath(directory, name, "", path) && file::getCheckedFullPath(file::stData, path, full);
}

// The false makes a name without extension mean an OBJ file. On success the object carries the one
// reference from create.
bool loadModelResource(const char* name, const char* directory, int, void** object) {
    if (!isSafe(name, directory)) return false;
    *object = Model::load(name, directory, false);
    return *object != nullptr;
}

bool loadAnimationResource(const char* name, const char* directory, int, void** object) {
    if (!isSafe(name, directory)) return false;
    *object = Model::loadAnimation(name, directory);
    return *object != nullptr;
}

} // namespace

// Module

void Model::init() {
    // A repeated call keeps the existing lock. It is made before the handlers are set, since a
    // load through them ends in create, which locks.
    if (!gModelsLock) gModelsLock = task::createCriticalSection();
    resource_loader::setTypeHandlers(resource_loader::rtModel, {&loadModelResource, nullptr});
    resource_loader::setTypeHandlers(resource_loader::rtAnimation, {&loadAnimationResource, nullptr});
}

void Model::shutdown() {
    task::deleteCriticalSection(gModelsLock);
    gModelsLock = nullptr;
}

// Registry

Model* Model::create(const char* name, Mesh* mesh, const Joint* joints, unsigned numJoints) {
    if (name && std::strlen(name) > 31) {
        KIV_LOG_ERROR("Fail to create model! Name '%s' is too long!\n", name);
        return nullptr;
    }
    SimpleString<64> generated;
    if (!name) name = tools::generateUniqueName(generated, "_mdl_").c_str();
    // Held from the name check to the insert, so two threads cannot both find a name free and add
    // it.
    Lock lock(gModelsLock);
    if (findIndexByName(gModels, name) >= 0) {
        KIV_LOG_ERROR("Model with name '%s' already exists, adding failed!\n", name);
        return nullptr;
    }
    if (!gModels.canAdd()) {
        KIV_LOG_ERROR("Fail to create model '%s'! Max number of models (%u) reached!\n", name, kMaxModels);
        return nullptr;
    }
    Model* model = new (std::nothrow) Model();
    if (!model) return nullptr;
    model->mName = name;
    model->mMesh = mesh;
    if (mesh) mesh->retain();
    // Joints are copied, so the caller's array may be temporary, as in load. Without joints
    // mHasSkeleton stays false and addAnim ignores clips.
    if (joints && numJoints > 0) {
        model->mHasSkeleton = true;
        model->mNumJoints = numJoints < kMaxJoints ? numJoints : kMaxJoints;
        for (unsigned i = 0; i < model->mNumJoints; ++i)
            model->mJoints[i] = joints[i];
        if (numJoints > kMaxJoints)
            KIV_LOG_ERROR(
                "Number of bones (%d) is greater than max allowed (%d) in model with name '%s'!!!\n",
                int(numJoints), int(kMaxJoints), name);
    }
    gModels.insert(model, gModels.begin() + lowerBoundByName(gModels, name));
    return model;
}

void Model::destroy(Model* model) {
    if (!model) return;
    {
        Lock lock(gModelsLock);
        const int32_t index = findIndexByName(gModels, model->getName());
        // The pointer is compared too, so a different model registered under the same name stays
        // in the table.
        if (index < 0 || gModels[uint32_t(index)] != model)
            KIV_LOG_ERROR("Fail to remove model from list! Model with name '%s' not found!\n",
                          model->getName());
        else
            gModels.remove(uint32_t(index), true);
    }
    // Done after the lock is let go, so the destructor's releases do not run under it.
    delete model;
}

Model* Model::get(const char* name) {
    if (!name || !name[0]) return nullptr;
    Lock lock(gModelsLock);
    const int32_t index = findIndexByName(gModels, name);
    return index < 0 ? nullptr : gModels[uint32_t(index)];
}

unsigned Model::getNumModels() {
    Lock lock(gModelsLock);
    return gModels.size();
}

Model::~Model() {
    safeRelease(mMesh);
    safeRelease(mMaterial);
    for (Anim* anim : mAnims)
        anim->release();
    mAnims.clear();
}

// Loading

Model* Model::load(const char* name, const char* folder, bool md5WhenNoExtension) {
    if (!name) return nullptr;
    if (!folder) folder = "";
    const char* dot = tools::findLastDot(name);
    const bool hasExtension = dot != name;
    // "hero.obj" is read as OBJ and any other extension as MD5; plain "hero" becomes
    // "hero.md5mesh" or "hero.obj" as the flag says. The comparison is case-sensitive.
    const bool obj = hasExtension ? std::strcmp(dot, ".obj") == 0 : !md5WhenNoExtension;
    file::Path path;
    if (!makePath(folder, name, hasExtension ? "" : (obj ? ".obj" : ".md5mesh"), path)) return nullptr;
    Mesh* mesh = nullptr;
    Joint joints[kMaxJoints];
    unsigned numJoints = 0;
    if (obj)
        mesh = obj_loader::loadMesh(path, file::stData, false);
    else
        mesh = md5_loader::loadMesh(path, file::stData, joints, kMaxJoints, &numJoints);
    if (!mesh) {
        KIV_LOG_ERROR("Can't load mesh '%s'!\n", path.c_str());
        return nullptr;
    }
    // When create refuses the model it takes no reference, so the release below gives up the
    // loader's one in either case.
    Model* model = Model::create(kLoadedModelName, mesh, obj ? nullptr : joints, numJoints);
    mesh->release(); // the model holds it
    return model;
}

Anim* Model::loadAnimation(const char* name, const char* folder) {
    if (!name) return nullptr;
    if (!folder) folder = "";
    const char* dot = tools::findLastDot(name);
    const bool hasExtension = dot != name;
    if (hasExtension && std::strcmp(dot, ".md5anim") != 0) {
        KIV_LOG_ERROR("file extension '%s' not much extension for 3d animations(.md5anim only).\n", dot);
        return nullptr;
    }
    file::Path path;
    if (!makePath(folder, name, hasExtension ? "" : ".md5anim", path)) return nullptr;
    // The clip gets the name as passed, with any extension, so "walk.md5anim" must later be looked
    // up by that full text.
    Anim* anim = md5_loader::loadAnim(path, file::stData, name);
    if (!anim) KIV_LOG_ERROR("Can't load animation '%s'!\n", path.c_str());
    return anim;
}

// Per model

void Model::addAnim(Anim* anim) {
    if (!anim || !mHasSkeleton) return;
    const uint32_t index = lowerBoundByName(mAnims, anim->getName());
    // A clip of the same name could only be at the lower bound; an index equal to the size means
    // the name sorts last.
    if (index < mAnims.size() && std::strcmp(mAnims[index]->getName(), anim->getName()) == 0) {
        KIV_LOG_ERROR("Anim with name '%s' already exists, adding failed!\n", anim->getName());
        return;
    }
    if (!mAnims.canAdd()) {
        KIV_LOG_ERROR("Fail to add anim '%s' to model '%s'! Max number of anims (%u) reached!\n",
                      anim->getName(), getName(), kMaxModelAnims);
        return;
    }
    anim->retain();
    // Later clips move up: with "idle" and "walk" present, "run" goes in at 1 and "walk" becomes
    // 2, so indexes fetched earlier can be out of date.
    mAnims.insert(anim, mAnims.begin() + index);
}

Anim* Model::getAnim(unsigned index) const {
    return index < mAnims.size() ? mAnims[index] : nullptr;
}

int Model::getAnimIndex(const char* name) const {
    return name && name[0] ? findIndexByName(mAnims, name) : -1;
}

int Model::getJointIndex(const char* name) const {
    if (!name) return -1;
    for (unsigned i = 0; i < mNumJoints; ++i)
        if (mJoints[i].name == name) return int(i);
    return -1;
}

void Model::setMaterial(Material* material) {
    // Retained before the old one is released, so setting the current material again cannot drop
    // its last reference.
    if (material) material->retain();
    safeRelease(mMaterial);
    mMaterial = material;
}

void Model::setMesh(Mesh* mesh) {
    if (mesh == mMesh) return;
    if (mesh) mesh->retain();
    safeRelease(mMesh);
    mMesh = mesh;
}
