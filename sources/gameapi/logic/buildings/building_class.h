// Declares a concrete building class: its constructor and the kind it answers. The classes of
// the kinds that add nothing to their parent are one line each.
#pragma once

#include "sources/gameapi/logic/buildings/building.h"

#define KIV_BUILDING_CLASS(Name, Parent, kind)                                                               \
    class Name : public Parent {                                                                             \
    public:                                                                                                  \
        Name(uint32_t uid, StarBase* starBase) : Parent(uid, starBase) {}                                    \
        BuildingType getBuildingType() const override { return kind; }                                       \
                                                                                                             \
    protected:                                                                                               \
        friend class luaKiv::SafeDelete;                                                                     \
        ~Name() override = default;                                                                          \
    };
