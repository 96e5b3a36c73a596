// Models: named, reference-counted 3-D assets of one mesh, an optional bind-pose skeleton of at
// most kMaxJoints joints, a material and a name-sorted list of animation clips. One registry of
// at most 64, sorted by name and locked: the resource loader's worker loads models too.
#pragma once

#include "native/graphics/3d/joint_pose.h"
#include "native/tools/ref_count.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"

class Anim;
class Material;
class Mesh;

constexpr unsigned kMaxModels = 64;
constexpr unsigned kMaxModelAnims = 32;

class Model : public RefCount {
public:
    static void init(); // the registry lock and the resource loader's model and animation operations
    static void shutdown();

    // Registered with one reference for the caller; null (logged) for a name over 31 characters, a
    // name taken or a full registry. A null name is generated ("_mdl_<n>"). Joints past kMaxJoints
    // are dropped (logged).
    static Model* create(const char* name, Mesh* mesh, const Joint* joints, unsigned numJoints);
    static void destroy(Model* model);   // out of the registry, then deleted
    static Model* get(const char* name); // no reference added
    static unsigned getNumModels();
    // The model of an MD5 or OBJ file, chosen by extension, registered as "hero_model".
    static Model* load(const char* name, const char* folder, bool md5WhenNoExtension);
    // The clip of a ".md5anim" file, named name, with one reference; not added to any model.
    static Anim* loadAnimation(const char* name, const char* folder);

    void destroy() override { destroy(this); }

    // Retained at its sorted place; ignored for null or a model without skeleton; a taken name
    // or a full list is logged and refused.
    void addAnim(Anim* anim);
    Anim* getAnim(unsigned index) const;      // null past the clips
    int getAnimIndex(const char* name) const; // -1 when none
    unsigned getNumAnims() const { return mAnims.size(); }
    int getJointIndex(const char* name) const; // -1 when none

    void setMaterial(Material* material);
    Material* getMaterial() const { return mMaterial; }
    void setMesh(Mesh* mesh);
    Mesh* getMesh() const { return mMesh; }
    bool hasSkeleton() const { return mHasSkeleton; }
    unsigned getNumJoints() const { return mNumJoints; }
    const Joint* getJoints() const { return mJoints; }
    const char* getName() const { return mName.c_str(); }

private:
    Model() = default;
    ~Model() override;

    bool mHasSkeleton = false;
    SimpleString<32> mName;
    Mesh* mMesh = nullptr;
    Material* mMaterial = nullptr;
    SimpleArray<Anim*, kMaxModelAnims> mAnims;
    unsigned mNumJoints = 0;
    Joint mJoints[kMaxJoints];
};
