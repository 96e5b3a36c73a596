// The space platforms of the base; their configuration comes with the space platforms' module.
#pragma once

#include "sources/gameapi/logic/baseobject/star_base_module.h"

namespace gameAPI {

class SpacePlatforms : public StarBaseModule {
public:
    using StarBaseModule::StarBaseModule;
};

} // namespace gameAPI
