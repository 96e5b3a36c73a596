// The editor state of a star base opened in the editor: where each building and decoration of
// the preset stands.
#pragma once

#include "native/math/vec.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <cstdint>
#include <unordered_map>

namespace game_logic::profile_data {
class StarBase;
class StarBasePreset;
} // namespace game_logic::profile_data

namespace gameAPI {

class StarBaseEditor : public StarBaseModule {
public:
    enum ObjectKind { buildings = 0, decorations = 1 };
    using StarBaseModule::StarBaseModule;
    // Takes the placements of the preset (the base's own records give nothing more here).
    void init(const game_logic::profile_data::StarBase& base,
              const game_logic::profile_data::StarBasePreset* preset);
    // The cell the preset gives the object; false when it has none.
    bool getPlacement(int kind, uint32_t uid, math::Vec2* cell) const;

private:
    std::unordered_map<uint32_t, math::Vec2> mPlacements[2];
};

} // namespace gameAPI
