// Measures the work one frame does for outside counts. The sample's own base (the stand-in's
// own-base answer with its configs) takes the input's own-base answer merged over it, is started,
// builds its scene (one scripted map object per building, garbage and decoration) and is stepped
// a bounded number of times (the base and its processes: queues delivering, research, upgrades),
// each step a fuzzed span of time. Then the sample's attack answer, with the input's attack
// answer merged over it, builds an attack base on a fresh map and 84 x 84 path grid, and the
// input manager drops each army it can drop by touch (every own unit type, the mercenaries, each
// hero) on a fuzzed cell; last, the input's replay log (given its trailer here) plays frame by
// frame into the game's replay listener. Each piece of an answer or a log may be followed by an
// entry repeated up to kMaxRepeatBytes (a serialised answer appended to an answer adds its
// repeated fields' entries, at any depth), so large counts fit in a small input. The sample has no
// heroes config; the target installs the hero tests' one, so hero records load and many of them
// meet the cap of heroes loaded per type.
// Script calls are counted: one drop never calls the scripts more often than the grid has cells,
// the scene build never asks for more map objects than the map's queue holds, and a replay frame
// never plays more records than its cap. A step or a drop whose work an outside count sets shows
// as a timeout or an out-of-memory (fuzz/run-all.sh gives this target a short -timeout and an
// -rss_limit_mb); no fatal assertion may stop the run and no sanitizer may report.
#include "fuzz/fuzzed_config.h"
#include "native/common/config.h"
#include "native/core/time.h"
#include "native/graphics/render.h"
#include "native/lua/luakiv.h"
#include "native/lua/luakivprivate.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "sources/gameplay/input/input_manager.h"
#include "sources/gameplay/map/base_border.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/shell/scene_objects.h"
#include "sources/root/attack_listener.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/support/star_base_engine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace pd = game_logic::profile_data;
using gameAPI::AttackInfo;
using gameAPI::StarBase;

constexpr int kMaxSteps = 32;
constexpr int kMaxReplayFrames = 64;
// An entry repeated after a piece adds at most this many bytes.
constexpr size_t kMaxRepeatBytes = 4u << 20;
// One drop places no more units than the grid has cells; a notification or two may follow.
constexpr int64_t kMaxDropCalls = int64_t(map::kGridSize) * map::kGridSize + 2;
constexpr int kMercenarySpawn = 101; // the input manager's spawn types
constexpr int kHeroSpawn = 1000;

pd::ProfileData gOwnSample;
pd::ProfileData gAttackSample;
int64_t gCounter = 0;

int64_t counter() {
    return gCounter;
}

void check(bool holds, const char* what) {
    if (holds) return;
    fprintf(stderr, "frame_work_fuzzer: %s\n", what);
    abort();
}

// Every script function a drop, a replay or the scene build may call adds one to the global
// "calls"; a map object's script object answers every method with nothing.
constexpr const char* kScript = R"(
function Vec2(x, y) return {x = x, y = y} end
calls = 0
local function count() calls = calls + 1 end
for _, name in ipairs({"spawnUnit", "spawnSpecialUnit", "spawnHero", "useTech", "spawnUnitWrongState",
                       "spawnUnitWrongPlace", "spawnUnitEmptyUnitGroups", "spawnHeroTeleport",
                       "useTechEmptyTechGroups", "cloneUnit"}) do
    _G[name] = count
end
TechnologyHelper = {untouch = count, spawnUnitFromTeleportError = count}
RobomineTrajectory = {hide = count, showAtCell = count}
local anything = {__index = function() return function() end end}
function LuaCreateGameObject()
    calls = calls + 1
    return setmetatable({}, anything)
end
function luaCreateGameAPIEventHandler() return setmetatable({}, anything) end
)";

// No answer loads more heroes of a type than the inventory's cap.
void checkHeroCap(const gameAPI::HeroesInventory& heroes) {
    for (int type = 0; type < gameAPI::Hero::numTypes; ++type)
        check(heroes.getHeroesCountByType(type) <= gameAPI::HeroesInventory::kMaxLoadedHeroesPerType,
              "more heroes of a type were loaded than the cap");
}

int64_t takeCalls() {
    lua_State* L = luaKiv::getLuaState();
    lua_getglobal(L, "calls");
    const int64_t calls = int64_t(lua_tonumber(L, -1));
    lua_pop(L, 1);
    lua_pushnumber(L, 0);
    lua_setglobal(L, "calls");
    return calls;
}

// The answer's bytes, its configs loaded into the config module and taken out of it.
pd::ProfileData loadAnswer(const char* path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    pd::ProfileData answer;
    check(!bytes.empty() && answer.ParseFromString(bytes), "a sample answer could not be read");
    for (const pd::Config& entry : answer.configs()) {
        const int index = config::getIndexByName(entry.name().c_str());
        if (index < 0) continue;
        plist::Element* document = plist::load(entry.data().data(), uint32_t(entry.data().size()));
        check(document && config::set(index, document, entry.md5().c_str()), "a sample config did not load");
    }
    answer.clear_configs();
    return answer;
}

// A length-prefixed piece of the input, then a length-prefixed entry appended as often as a count
// of the input says, within kMaxRepeatBytes.
std::string repeatedPiece(FuzzedDataProvider& in) {
    std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegral<uint16_t>());
    const std::string entry = in.ConsumeBytesAsString(in.ConsumeIntegral<uint16_t>());
    const uint32_t times = in.ConsumeIntegral<uint32_t>();
    if (entry.empty()) return bytes;
    const size_t copies = std::min<size_t>(times, kMaxRepeatBytes / entry.size());
    bytes.reserve(bytes.size() + copies * entry.size());
    for (size_t i = 0; i < copies; ++i)
        bytes += entry;
    return bytes;
}

// The sample's answer with a piece of the input merged over it; false when the piece does not
// parse.
bool mergedAnswer(const pd::ProfileData& sample, FuzzedDataProvider& in, pd::ProfileData* answer) {
    const std::string bytes = repeatedPiece(in);
    pd::ProfileData piece;
    if (!piece.ParsePartialFromString(bytes)) return false;
    *answer = sample;
    answer->MergeFrom(piece);
    answer->clear_configs(); // the sample's configs hold
    return true;
}

// A span of time a frame may see: a usual frame, a long pause, or anything up to a day.
float stepSeconds(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
        return 0.016f;
    case 1:
        return float(in.ConsumeIntegralInRange(0, 600));
    default:
        return float(in.ConsumeIntegralInRange(0, 86400 * 100)) / 100.0f;
    }
}

void runOwnBase(pd::ProfileData& answer, FuzzedDataProvider& in) {
    answer.set_mode(pd::MODE_OWN);
    gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
    map::init();
    pathfinder::init(map::kGridSize, map::kGridSize, false);
    auto* base = new StarBase(&answer);
    gameAPI::profile::setStarBase(base);
    base->start();
    checkHeroCap(*base->getHeroesInventory());
    takeCalls();
    game::createStarBaseMapObjects();
    check(takeCalls() <= map::kQueueCapacity,
          "the scene build asked for more map objects than the map holds");
    for (int step = in.ConsumeIntegralInRange(0, kMaxSteps); step > 0; --step) {
        const float seconds = stepSeconds(in);
        gCounter += int64_t(double(seconds) * double(kiv_time::kCounterFrequency));
        base->update(seconds);
    }
    vary::clearQueue(map::kQueue); // the scene goes before its base, as the shell takes it down
    gameAPI::profile::setStarBase(nullptr);
    base->destroy();
    gameAPI::protocol::reset();
    map::shutdown();
    pathfinder::shutdown();
}

// The input's replay log, given its end record and trailer (size and digest) so that it passes
// the check and plays, frame by frame of 1 s (the most a frame covers) into the game's replay
// listener.
void runReplay(std::string body) {
    if (body.empty()) return;
    body.push_back(char(gameAPI::attack_log::laLogEnd));
    std::string bytes = body;
    const uint32_t size = uint32_t(body.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(char(size >> (8 * i)));
    SimpleString<33> digest;
    tools::getMD5Hex(body.data(), int32_t(size), digest);
    bytes.append(digest.c_str(), 33);
    gameAPI::AttackLog player;
    if (!player.initPlayer(bytes.data(), int(bytes.size())) || !player.startReplay(180)) return;
    gameAPI::AttackListener listener;
    player.setReplayListener(&listener);
    for (int frame = 0; frame < kMaxReplayFrames && player.getStatus() == gameAPI::AttackLog::sPlaying;
         ++frame) {
        takeCalls();
        player.update(1.0f);
        check(takeCalls() <= gameAPI::AttackLog::kMaxReplayRecordsPerFrame,
              "one replay frame called the scripts more often than its cap of records");
    }
    player.setReplayListener(nullptr);
}

void tapCell(math::Vec2 cell) {
    const math::Vec2 p = cameraorl::convertWorldToScreen(map::cellToPos(cell));
    app::InputEvent e;
    e.touches[0] = e.changedTouches[0] = p;
    e.numTouches = e.numChangedTouches = 1;
    e.type = app::ieTouchBegan;
    input_manager::onInput(e);
    e.type = app::ieTouchEnded;
    input_manager::onInput(e);
}

// One drop of the spawn type on a cell of the input, in battle; its script calls are counted.
void drop(int spawnType, FuzzedDataProvider& in) {
    AttackInfo* attack = gameAPI::getStarBase() ? gameAPI::getStarBase()->getAttackInfo() : nullptr;
    if (!attack) return;
    attack->setStatus(AttackInfo::sBattle);
    input_manager::setSpawnType(spawnType);
    const math::Vec2 cell(float(in.ConsumeIntegralInRange(0, map::kGridSize - 1)),
                          float(in.ConsumeIntegralInRange(0, map::kGridSize - 1)));
    takeCalls();
    tapCell(cell);
    check(takeCalls() <= kMaxDropCalls, "one drop called the scripts more often than the grid has cells");
}

void runAttackBase(pd::ProfileData& answer, FuzzedDataProvider& in) {
    const std::string replay = repeatedPiece(in);
    answer.set_mode(pd::MODE_ATTACK);
    map::init();
    pathfinder::init(map::kGridSize, map::kGridSize, false);
    gameAPI::protocol::init(gameAPI::profile::modeAttack, false, "apply_actions", 1000, 1);
    auto* base = new StarBase(&answer);
    gameAPI::profile::setStarBase(base);
    base->start();
    input_manager::init();
    AttackInfo* attack = base->getAttackInfo();
    if (attack) checkHeroCap(*attack->getHeroesInventory());
    if (attack && attack->isValid()) {
        const int groups = std::max(attack->getNumUnitGroups(AttackInfo::atOwn), 0);
        for (int group = 0; group < groups && in.remaining_bytes() > 0; ++group)
            drop(attack->getUnitGroupType(AttackInfo::atOwn, group), in);
        drop(kMercenarySpawn, in);
        for (int hero = 0; hero < 3; ++hero)
            drop(kHeroSpawn + hero, in);
    }
    runReplay(replay);
    input_manager::shutdown();
    starbase_border::destroy();
    gameAPI::profile::setStarBase(nullptr);
    base->destroy();
    gameAPI::protocol::reset();
    map::shutdown();
    pathfinder::shutdown();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    gCounter = 1000 * kiv_time::kCounterFrequency;
    kiv_time::detail::setCounterSource(&counter);
    test::startStarBaseEngine("/tmp/frame_work_fuzzer_XXXXXX");
    gameAPI::protocol::setRequestProxy(&fuzz::dropSend);
    gOwnSample = loadAnswer(KIV_SAMPLE_PROFILE);
    gAttackSample = loadAnswer(KIV_SAMPLE_TARGET);
    plist::Element* heroes = plist::Element::create(plist::tDict, nullptr, nullptr);
    test::fillHeroesConfig(plist::Elem(heroes));
    check(config::set(config::getIndexByName("heroes"), heroes, ""), "the heroes config did not load");
    check(luaL_dostring(luaKiv::getLuaState(), kScript) == 0, "the counting script did not load");
    check(Render::init(raDirectX9), "the recording renderer did not start");
    Render::getInstance()->setViewport(960, 640);
    cameraorl::init();
    cameraorl::setPos(1536.0f, 900.0f, cameraorl::aForce);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    FuzzedDataProvider in(data, size);
    pd::ProfileData own, target;
    if (!mergedAnswer(gOwnSample, in, &own) || !mergedAnswer(gAttackSample, in, &target)) return 0;
    runOwnBase(own, in);
    runAttackBase(target, in);
    gameAPI::protocol::setRequestProxy(&fuzz::dropSend);
    return 0;
}
