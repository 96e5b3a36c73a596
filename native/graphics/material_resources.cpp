/*
 * Connects the resource loader's atlas and material types to Material through pairs of load and
 * unload functions that registerHandlers installs. Both loads pass isSafe first. An atlas is
 * undone by its name, a material through the object pointer that its load stored.
 */
#include "native/graphics/material_resources.h"

#include "native/core/file.h"
#include "native/graphics/material.h"
#include "native/resources/resource_loader.h"

#include <cstdio>

namespace material_resources {
namespace {

// The folder and name must make a safe file name of a confined storage.
bool isSafe(const char* name, const char* directory, int storage) {
    if (!name || !directory) return false;
    char path[file::kPathSize];
    // snprintf returns the length it needed, so a result of kPathSize or more means a cut path;
    // checking that would check another file than the one to be loaded.
    if (std::snprintf(path, sizeof(path), "%s/%s", directory, name) >= int(sizeof(path))) return false;
    file::Path full;
    return file::getCheckedFullPath(storage, path, full);
}

bool loadAtlas(const char* name, const char* directory, int storage, void**) {
    return isSafe(name, directory, storage) && Material::loadAtlas(name, directory, storage);
}

bool unloadAtlas(const char* name, const char*, int, void*) {
    return Material::unloadAtlas(name);
}

bool loadMaterial(const char* name, const char* directory, int storage, void** object) {
    if (!isSafe(name, directory, storage)) return false;
    Material* material = Material::create(name, directory, storage);
    *object = material;
    return material != nullptr;
}

bool unloadMaterial(const char*, const char*, int, void* object) {
    if (!object) return false;
    // Gives back the one reference that Material::create handed to loadMaterial.
    static_cast<Material*>(object)->release();
    return true;
}

} // namespace

void registerHandlers() {
    resource_loader::setTypeHandlers(resource_loader::rtAtlas, {&loadAtlas, &unloadAtlas});
    resource_loader::setTypeHandlers(resource_loader::rtMaterial, {&loadMaterial, &unloadMaterial});
}

} // namespace material_resources
