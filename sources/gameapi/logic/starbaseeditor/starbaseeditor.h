// The editor state of a star base opened in the editor: a catalogue of every building and
// decoration of the base sorted into build groups, the base's records, and where each placed
// object stands (client cells). Lookups by uid act on the first placement with it.
#pragma once

#include "native/math/vec.h"
#include "native/tools/simple_array.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <cstdint>
#include <memory>

namespace game_logic::profile_data {
class StarBase;
class StarBasePreset;
} // namespace game_logic::profile_data
namespace game_logic::builds {
class Build;
}
namespace game_logic::decorations {
class Decoration;
}

namespace gameAPI {

// The map's side of the editor, installed by the map (tests install fakes). Without it the start
// cell is (0, 0) and no cell is free.
struct EditorMapQueries {
    bool (*isPrebuilderMode)();                                   // the input is in the prebuilder mode
    math::Vec2 (*getBuildingCell)();                              // the prebuilder's cell
    math::Vec2 (*getScreenCentreCell)();                          // the cell under the middle of the screen
    bool (*checkEstablishHere)(const math::Vec2& cell, int size); // an object of that size fits there
};

class StarBaseEditor : public StarBaseModule {
public:
    enum ObjectKind { buildings = 0, decorations = 1 };
    enum BuildGroup { Towers = 0, Walls, Resources, Buildings, Decorations, numBuildGroups };
    static constexpr uint32_t kCapacity = 1024;

    // Trivial, so the groups' unused slots cost nothing when a star base is made.
    struct BuildInfo {
        bool isDecor;
        int32_t uid;
        int32_t objectType; // building kind, or decoration type
        int32_t level;      // 1 for a decoration
        bool isUpgrade;     // the building record has an upgrade process
    };
    struct Placement {
        int32_t uid;
        int32_t x; // client cell
        int32_t y;
    };

    explicit StarBaseEditor(StarBase* starBase);
    ~StarBaseEditor();

    // Fills the catalogue and the records from the base's records (each building record's lists
    // kept to what its building loads in the editor) and the placements from the preset (none
    // without one).
    void init(const game_logic::profile_data::StarBase& base,
              const game_logic::profile_data::StarBasePreset* preset);
    // The cell of the first placement of the uid; false when it has none.
    bool getPlacement(int kind, uint32_t uid, math::Vec2* cell) const;

    static constexpr int kMapSize = 84;                         // cells on each side of the map
    static void setMapQueries(const EditorMapQueries* queries); // null removes them
    static const EditorMapQueries* getMapQueries();
    // The first cell at an even distance from start, nearest rings first, where fits(cell, size,
    // context) holds on the map; false when none does within 80 cells.
    typedef bool (*FitsFn)(const math::Vec2& cell, int size, void* context);
    static bool findFreeCell(int size, const math::Vec2& start, FitsFn fits, void* context, math::Vec2* out);

    static BuildGroup getBuildGroup(int buildingType);
    const BuildInfo* getBuildInfo(int group, int index) const; // null (reported) outside the lists
    int getGroupSize(int group) const;                         // 0 (reported) for a bad group
    const game_logic::builds::Build* getBuild(int index) const;
    const game_logic::decorations::Decoration* getDecoration(int index) const;
    int getCount(bool isDecor) const;
    bool isAllInstalled() const; // as many placements as records, of each kind
    void setPosition(bool isDecor, int uid, const math::Vec2& cell);
    // The uid's placement moved to the cell, or added where it has none: one placement per uid.
    void placeAt(bool isDecor, int uid, const math::Vec2& cell);
    void clearPositions();
    bool findPosition(bool isDecor, int uid, math::Vec2* cell) const;
    void removePosition(bool isDecor, int uid); // the last placement takes its slot
    void resetPositions();                      // placed records back to their server positions
    int getNumPositions(bool isDecor) const;

private:
    using Placements = SimpleArray<Placement, kCapacity>;
    Placements& positions(bool isDecor) { return isDecor ? mDecorationPositions : mBuildingPositions; }
    const Placements& positions(bool isDecor) const {
        return isDecor ? mDecorationPositions : mBuildingPositions;
    }
    int findIndex(bool isDecor, int uid) const;

    SimpleArray<BuildInfo, kCapacity> mGroups[numBuildGroups];
    std::unique_ptr<game_logic::profile_data::StarBase> mRecords; // the records' copy
    Placements mBuildingPositions;
    Placements mDecorationPositions;
};

} // namespace gameAPI
