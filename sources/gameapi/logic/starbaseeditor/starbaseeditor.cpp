#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"

#include "proto/profile_data.pb.h"

namespace gameAPI {

void StarBaseEditor::init(const game_logic::profile_data::StarBase&,
                          const game_logic::profile_data::StarBasePreset* preset) {
    mPlacements[buildings].clear();
    mPlacements[decorations].clear();
    if (preset) {
        for (const auto& build : preset->builds())
            mPlacements[buildings][build.uid()] = math::Vec2(float(int64_t(build.position().x()) + 2),
                                                             float(int64_t(build.position().y()) + 2));
        for (const auto& decoration : preset->decorations())
            mPlacements[decorations][decoration.uid()] = math::Vec2(
                float(int64_t(decoration.position().x()) + 2), float(int64_t(decoration.position().y()) + 2));
    }
    markLoaded();
}

bool StarBaseEditor::getPlacement(int kind, uint32_t uid, math::Vec2* cell) const {
    if (kind != buildings && kind != decorations) return false;
    auto it = mPlacements[kind].find(uid);
    if (it == mPlacements[kind].end()) return false;
    if (cell) *cell = it->second;
    return true;
}

} // namespace gameAPI
