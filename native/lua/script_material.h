// The script classes Material and Texture (handles of engine objects: values do not retain them)
// and the global functions Material_create, Material_createWithColor,
// Material_createWithSizeAndColor, Material_createMaterialWithText and Material_release. The
// three create functions leave the script one reference per success; Material_release gives back
// only those.
#pragma once

#include "native/graphics/material.h"
#include "native/graphics/render/texture.h"
#include "native/lua/binding.h"

KIV_LUA_CLASS(Material, "Material");
KIV_LUA_CLASS(Texture, "Texture");
