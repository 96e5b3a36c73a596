// Building kinds and the rules of the building records: the wire numbering, creation order,
// health, mine boosts, stock, star ships and production queues.
#pragma once

#include <cstdint>
#include <vector>

namespace google::protobuf {
template <typename T> class RepeatedPtrField;
} // namespace google::protobuf

namespace game_logic::builds {
class Build;
class Boost;
class StarShip;
class ProductionUnitTask;
class ProductionTechnologyTask;
} // namespace game_logic::builds

namespace gameAPI {
namespace builds {

// The game's building kinds, with their protocol value and configuration name.
#define KIV_BUILDING_TYPES(X)                                                                                \
    X(btHeadquarters, 1, "headquarters")                                                                     \
    X(btDronPod, 2, "dron_pod")                                                                              \
    X(btTitanMine, 3, "titan_mine")                                                                          \
    X(btEnergyGenerator, 4, "energy_generator")                                                              \
    X(btAtomicCavalry, 5, "atomic_cavalry")                                                                  \
    X(btTitanStorage, 6, "titan_storage")                                                                    \
    X(btEnergyStorage, 7, "energy_storage")                                                                  \
    X(btShellSquadron, 8, "shell_squadron")                                                                  \
    X(btCommandCenter, 9, "command_center")                                                                  \
    X(btStarPort, 10, "star_port")                                                                           \
    X(btAcademy, 11, "academy")                                                                              \
    X(btMachineShop, 12, "machine_shop")                                                                     \
    X(btHeavyVehicleFactory, 13, "heavy_vehicle_factory")                                                    \
    X(btScienceFacility, 14, "science_facility")                                                             \
    X(btExperimentalLab, 15, "experimental_lab")                                                             \
    X(btCorporateHQ, 16, "corporate_hq")                                                                     \
    X(btGattlingTower, 17, "gattling_tower")                                                                 \
    X(btRocketLauncher, 18, "rocket_launcher")                                                               \
    X(btMultiRocket, 19, "multi_rocket")                                                                     \
    X(btAntiAircraftTower, 20, "anti_aircraft_tower")                                                        \
    X(btTeslaTower, 21, "tesla_tower")                                                                       \
    X(btPlasmaTower, 22, "plasma_tower")                                                                     \
    X(btWall, 23, "wall")                                                                                    \
    X(btTechForceZeta, 24, "tech_force_zeta")                                                                \
    X(btTitanMine_am, 25, "am_titan_mine")                                                                   \
    X(btEnergyGenerator_am, 26, "am_energy_generator")                                                       \
    X(btGattlingTower_am, 27, "am_gattling_tower")                                                           \
    X(btRocketLauncher_am, 28, "am_rocket_launcher")                                                         \
    X(btMultiRocket_am, 29, "am_multi_rocket")                                                               \
    X(btAntiAircraftTower_am, 30, "am_anti_aircraft_tower")                                                  \
    X(btTeslaTower_am, 31, "am_tesla_tower")                                                                 \
    X(btPlasmaTower_am, 32, "am_plasma_tower")                                                               \
    X(btAmplifyingTower, 33, "amplifying_tower")                                                             \
    X(btHelicopterPlatform, 34, "helipad")                                                                   \
    X(btTechCenter, 35, "tech_facility")                                                                     \
    X(btHeroPad, 36, "hero_pad")                                                                             \
    X(btSpaceShuttle, 60, "space_sb_shuttle")                                                                \
    X(btGenerator_TT_am, 37, "antimatter_generator_tt")                                                      \
    X(btAntimatterStorage, 38, "antimatter_storage")                                                         \
    X(btSpaceAcademy, 39, "space_sb_academy")                                                                \
    X(btSpaceAntiAircraftTower, 40, "space_sb_anti_aircraft_tower")                                          \
    X(btSpaceCommandCenter, 42, "space_sb_command_center")                                                   \
    X(btSpaceDronPod, 43, "space_sb_dron_pod")                                                               \
    X(btSpaceGattlingTower, 45, "space_sb_gattling_tower")                                                   \
    X(btSpaceHeadquarters, 46, "space_sb_headquarters")                                                      \
    X(btSpaceHeavyVehicleFactory, 47, "space_sb_heavy_vehicle_factory")                                      \
    X(btSpaceMachineShop, 48, "space_sb_machine_shop")                                                       \
    X(btSpaceMultiRocket, 49, "space_sb_multi_rocket")                                                       \
    X(btSpacePlasmaTower, 50, "space_sb_plasma_tower")                                                       \
    X(btSpaceRocketLauncher, 51, "space_sb_rocket_launcher")                                                 \
    X(btSpaceTechCenter, 54, "space_sb_tech_facility")                                                       \
    X(btSpaceTeslaTower, 55, "space_sb_tesla_tower")                                                         \
    X(btSpaceWall, 56, "space_sb_wall")                                                                      \
    X(btSpaceHeroPad, 57, "space_sb_hero_pad")                                                               \
    X(btGenerator_TE_am, 59, "antimatter_generator_te")                                                      \
    X(btSpacePlatform, 0, "space_platform")                                                                  \
    X(btSpaceAmplifyingTower, 61, "space_sb_amplifying_tower")

enum BuildingType : int32_t {
#define KIV_BUILDING_ENUM(kind, wire, name) kind,
    KIV_BUILDING_TYPES(KIV_BUILDING_ENUM)
#undef KIV_BUILDING_ENUM
        numBuildingTypes
};

// The rank of a kind that the creation order does not name: created after all others.
constexpr int32_t kLastBuildRank = 2147483647;
// Most ships a star port can hold.
constexpr uint32_t kMaxStarShips = 4;

// The game kind of a protocol value; false for the values that name no kind (41, 44, 52, 53,
// 58 and everything outside 1 to 61).
bool buildingTypeFromWire(int32_t wire, BuildingType* out);
// The protocol value of a game kind; 0 for btSpacePlatform (it has none) and outside the kinds.
int32_t buildingTypeToWire(int32_t type);
// The configuration name of a kind ("headquarters" …); "" outside the kinds.
const char* buildingTypeName(int32_t type);
// The kind of a configuration name; false for an unknown or null name.
bool buildingTypeByName(const char* name, BuildingType* out);

// The kind of a configuration name for config readers: an unknown or null name is logged,
// asserted and gives numBuildingTypes.
int32_t buildingTypeOfName(const char* name);

// Building groups, in the order of their configuration names "none", "resource", "tower",
// "wall", "totem", "platform", "tile".
enum BuildingGroup : int32_t {
    bgNone = 0,
    bgResource = 1,
    bgTower = 2,
    bgWall = 3,
    bgTotem = 4,
    bgPlatform = 5,
    bgTile = 6,
    numBuildingGroups = 7
};
// The group of a name (exact comparison); an unknown or null name asserts and gives numBuildingGroups.
int32_t buildingGroupByName(const char* name);
// The name of a group; "" (asserted) outside the groups.
const char* buildingGroupName(int32_t group);

// Creation rank of a protocol kind: drone pods, headquarters, command centre, star port,
// amplifying towers, then every other kind.
int32_t buildSortRank(int32_t wire);
// Sorts a star base's records in place for creation: by rank, then by ascending uid.
void sortBuilds(google::protobuf::RepeatedPtrField<game_logic::builds::Build>* builds);

// Whose building is loaded: decides whether the record's health counts.
struct HealthContext {
    bool ownBase = false;
    bool revengeAttack = false;
    bool epicBase = false;
    bool replay = false;
    bool revengeReplay = false;
};

struct InitialHealth {
    int32_t percent = 100;
    bool destroyed = false;
};

// A whole health percent from the server's float: false for NaN and infinities; other values
// are kept within 0 to 100 and truncated toward zero.
bool healthPercentFromServer(float value, int32_t* percent);
// The health a loaded building starts with. The record's health counts in the own base, in a
// revenge attack, on an epic base and in the replay of a revenge; otherwise it starts whole.
InitialHealth initialHealth(const game_logic::builds::Build& build, const HealthContext& context);

struct BoostState {
    int32_t secondsLeft = 0;
    float coefficient = 1.0f;
};

// A running mine boost: seconds left (duration less elapsed) and its coefficient. False when
// nothing is left or the seconds left do not fit an int. A coefficient that is 0, negative or
// not finite counts as missing and fallbackCoefficient (the configuration's "coef") is used.
bool boostFromProto(const game_logic::builds::Boost& boost, float fallbackCoefficient, BoostState* out);

// The amount of a stock entry that a building keeps: capped at its capacity, except the
// antimatter of the headquarters.
uint32_t storedAmount(int32_t buildingType, int32_t resourceWire, uint32_t amount, uint32_t capacity);

// Whether a star port's ship list can be taken: at most maxCount ships (itself at most
// kMaxStarShips) and the n-th ship carries the id n.
bool starShipsValid(const google::protobuf::RepeatedPtrField<game_logic::builds::StarShip>& ships,
                    uint32_t maxCount);
// The place (from 0) of the ship that an upgrade names; -1 when no loaded ship has that id.
int32_t starShipIndex(uint32_t starShipId, int32_t numShips);

// Seconds left of the star port's mercenaries period; 0 when there is none or it has passed.
int64_t mercenariesTimeLeft(const game_logic::builds::Build& build, int64_t serverNow);

// One entry of a production queue: a game unit or technology type and how many remain.
struct QueueEntry {
    int32_t type = 0;
    uint32_t count = 0;
};

// The production queue of the record's tasks, in order, tasks of one type added up. A task of
// a type with no game value is left out (logged); the result is then false.
bool unitQueueFromProto(
    const google::protobuf::RepeatedPtrField<game_logic::builds::ProductionUnitTask>& tasks,
    std::vector<QueueEntry>* out);
bool techQueueFromProto(
    const google::protobuf::RepeatedPtrField<game_logic::builds::ProductionTechnologyTask>& tasks,
    std::vector<QueueEntry>* out);
// The entry in production: the first with a count above 0; -1 when there is none.
int32_t currentQueueEntry(const std::vector<QueueEntry>& queue);

} // namespace builds
} // namespace gameAPI
