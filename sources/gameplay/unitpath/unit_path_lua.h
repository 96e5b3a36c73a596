// The script class Path (userdata that do not own the path; "destroy" deletes it).
#pragma once

#include "native/lua/binding.h"
#include "sources/gameplay/unitpath/unit_path.h"

KIV_LUA_CLASS(Path, "Path");
