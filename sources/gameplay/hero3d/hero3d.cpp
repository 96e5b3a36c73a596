/*
 * Loads one shared set of textures, materials, models and clips, then builds each hero from it as
 * an entity with two guns and two muzzle flashes hung on its joints. init() is all or nothing: if
 * a required resource is missing, everything is released and createHero() returns null. All of it
 * lives in gState, whose pointers each stand for one reference that releaseAll() gives back.
 */
#include "sources/gameplay/hero3d/hero3d.h"

#include "native/core/file.h"
#include "native/core/log.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/entity.h"
#include "native/graphics/3d/md5_loader.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/3d/obj_loader.h"
#include "native/graphics/camera.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/textureloader.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/map/map.h"

namespace hero3d {
namespace {

constexpr int kRenderList = 0;
constexpr int kAdditive = 1;

enum TextureSlot { txReflect, txSky, txDiffuse, txNormals, txFire, numTextures };

struct TextureFile {
    const char* path;
    const char* name;
};
// Indexed by TextureSlot, so the order must match that enum.
constexpr TextureFile kTextures[numTextures] = {
    {"textures/3d/reflect.png", "reflect_SSR"},      {"textures/3d/sky.png", "sky_spheremap"},
    {"textures/3d/robert_def.png", "lightmech_D"},   {"textures/3d/robert_nm.png", "lightmech_NM"},
    {"textures/3d/roboFire3.png", "lightmech_fire"},
};

struct AnimFile {
    const char* path;
    const char* name;
};
// The position in this table is the animation id that getAnimIndex() takes; the name is what the
// model is searched by.
constexpr AnimFile kAnims[numAnims] = {{"animations/idle.md5anim", "idle"},
                                       {"animations/walk.md5anim", "walk"},
                                       {"animations/shoot.md5anim", "fire"}};

// A default State means nothing is loaded; shutdown() returns to it by assignment, which also
// clears the joint and clip indices.
struct State {
    bool inited = false;
    Texture* textures[numTextures] = {}; // the two environment maps stay alive for the entity shaders
    Material* heroMaterial = nullptr;
    Material* gunMaterial = nullptr;
    Material* fireMaterial = nullptr;
    Model* hero = nullptr;
    Model* gun = nullptr;
    Model* fire = nullptr;
    int leftJoint = 0;
    int rightJoint = 0;
    int anims[numAnims] = {};
};
State gState;

// Clears the pointer after the release, so a second releaseAll() does nothing.
template <typename T> void releaseRef(T*& object) {
    if (object) object->release();
    object = nullptr;
}

void releaseAll() {
    releaseRef(gState.hero);
    releaseRef(gState.gun);
    releaseRef(gState.fire);
    releaseRef(gState.heroMaterial);
    releaseRef(gState.gunMaterial);
    releaseRef(gState.fireMaterial);
    for (Texture*& texture : gState.textures)
        releaseRef(texture);
}

// Gives the caller one reference, or null with an error in the log. The loader is needed only
// while the texture is created.
Texture* loadTexture(const TextureFile& file) {
    TextureLoader* loader = TextureLoader::load(file.path, file::stData);
    if (!loader) {
        KIV_LOG_ERROR("hero3d: can't load texture '%s'\n", file.path);
        return nullptr;
    }
    Texture* texture = Texture::createFromLoader(loader, file.name);
    loader->release();
    return texture;
}

Model* loadStaticModel(const char* path, const char* name, Material* material) {
    Mesh* mesh = obj_loader::loadMesh(path, file::stData, false);
    if (!mesh) return nullptr;
    Model* model = Model::create(name, mesh, nullptr, 0);
    // Our own mesh reference is given up whether or not the model was created, so a failure leaks
    // nothing.
    mesh->release();
    if (model) model->setMaterial(material);
    return model;
}

// The MD5 file keeps the quotes in its joint names. A joint the model lacks stays at 0.
void findGunJoints(const Model* model) {
    // The escaped quotes are part of the name; without them the lookup would not find the joint.
    const int left = model->getJointIndex("\"Circle001\"");
    const int right = model->getJointIndex("\"Circle003\"");
    if (left >= 0) gState.leftJoint = left;
    if (right >= 0) gState.rightJoint = right;
}

// Needs gState.heroMaterial to be set already. Only the mesh and the model are required: a clip
// that does not load is skipped and the hero still counts as loaded.
bool loadHeroModel() {
    Joint joints[kMaxJoints];
    unsigned numJoints = 0;
    Mesh* mesh = md5_loader::loadMesh("models/robert.md5mesh", file::stData, joints, kMaxJoints, &numJoints);
    if (!mesh) return false;
    gState.hero = Model::create("hero_model", mesh, joints, numJoints);
    mesh->release();
    if (!gState.hero) return false;
    gState.hero->setMaterial(gState.heroMaterial);
    findGunJoints(gState.hero);
    for (int i = 0; i < numAnims; ++i) {
        if (Anim* anim = md5_loader::loadAnim(kAnims[i].path, file::stData, kAnims[i].name)) {
            gState.hero->addAnim(anim);
            anim->release();
        }
    }
    for (int i = 0; i < numAnims; ++i) // indices after all clips are in: the list is name-sorted
        gState.anims[i] = gState.hero->getAnimIndex(kAnims[i].name);
    return true;
}

void setUpCamera() {
    Render* render = Render::getInstance();
    // Without a renderer the camera setup is skipped, and init() still succeeds.
    if (!render) return;
    Camera3D* camera = render->get3DCamera();
    camera->setPosition(glm::vec3(0.0f, 0.0f, 100.0f));
    camera->lookAt(glm::vec3(0.0f));
    camera->setNear(-10000.0f);
    camera->setFar(10000.0f);
    camera->setType(Camera3D::cpOrthographic);
    camera->setYInverted(true);
}

// The null result is passed on, and makeFlash() accepts it, so a part that cannot be created is
// simply absent from the hero.
Entity* attach(Model* model, const char* name, Entity* hero, int joint) {
    Entity* entity = Entity::create(model, name, kRenderList);
    if (entity) entity->setParent(hero, joint);
    return entity;
}

void makeFlash(Entity* flash) {
    if (!flash) return;
    flash->setRenderState(false, false, kAdditive);
    flash->setColor(0.0f, 1.0f, 0.2f, 1.0f);
    // Flashes start hidden; nothing in createHero() shows them.
    flash->setHidden(true);
}

} // namespace

bool init() {
    if (gState.inited) return true;
    // A failed load leaves null in its slot. The reflection and sky maps are not checked
    // afterwards, so without them init() goes on, while the other three are required.
    for (int i = 0; i < numTextures; ++i)
        gState.textures[i] = loadTexture(kTextures[i]);
    Texture** t = gState.textures;
    if (t[txDiffuse] && t[txNormals] && t[txFire]) {
        gState.gunMaterial = Material::create(t[txDiffuse], "gun_material", t[txNormals]);
        gState.fireMaterial = Material::create(t[txFire], "fire_material", nullptr);
        gState.heroMaterial = Material::create(t[txDiffuse], "lightmech_material", t[txNormals]);
    }
    // Starts at txDiffuse to spare the two environment maps before it, so the enum must keep those
    // two first.
    for (int i = txDiffuse; i < numTextures; ++i) // the materials hold them now
        releaseRef(t[i]);
    // The order matters: the && chain stops at the first failure, so models are loaded only once
    // all three materials exist. Each result is stored in gState at once, so releaseAll() also
    // finds what a partly failed load has left.
    const bool loaded =
        gState.heroMaterial && gState.gunMaterial && gState.fireMaterial && loadHeroModel() &&
        (gState.gun = loadStaticModel("models/robert_gun.obj", "gun_model", gState.gunMaterial)) &&
        (gState.fire = loadStaticModel("models/fireSplash.obj", "fireSplash_model", gState.fireMaterial));
    if (!loaded) {
        KIV_LOG_ERROR("hero3d: resources missing, heroes run without models\n");
        // inited stays false, so a later init() tries the whole load again.
        releaseAll();
        return false;
    }
    setUpCamera();
    gState.inited = true;
    KIV_LOG_WARNING("INIT HERO3D!\n");
    return true;
}

void shutdown() {
    KIV_LOG_WARNING("Shutdown HERO3D!\n");
    releaseAll();
    gState = State();
}

bool isInited() {
    return gState.inited;
}

// The argument is ignored; the position comes from the headquarters. Without a star base the hero
// stands at the origin at full size, with one it is drawn at half size, even if there is no
// headquarters.
Entity* createHero(math::Vec2) {
    if (!gState.inited) return nullptr;
    Entity* hero = Entity::create(gState.hero, "hero", kRenderList);
    if (!hero) return nullptr;
    attach(gState.gun, "gunLeft", hero, gState.leftJoint);
    attach(gState.gun, "gunRigt", hero, gState.rightJoint);
    makeFlash(attach(gState.fire, "fireLeft", hero, gState.leftJoint));
    makeFlash(attach(gState.fire, "fireRigt", hero, gState.rightJoint));
    hero->play(gState.anims[animIdle], 0, 0.5f);
    hero->setAnimLoop(gState.anims[animIdle], true);
    math::Vec2 p(0.0f, 0.0f);
    if (gameAPI::StarBase* base = gameAPI::getStarBase()) {
        if (gameAPI::Building* hq = base->getCurrentHQ()) p = map::cellToPos(hq->getPosition());
        hero->setScale(glm::vec3(0.5f));
    }
    hero->setPosition(glm::vec3(p.x, p.y, 0.0f));
    KIV_LOG_WARNING("create NEW hero!\n");
    return hero;
}

int getAnimIndex(int anim) {
    // Turns an animation id into the model's own clip index, as the two orders can differ; an id
    // out of range gives -1.
    return anim >= 0 && anim < numAnims ? gState.anims[anim] : -1;
}

} // namespace hero3d
