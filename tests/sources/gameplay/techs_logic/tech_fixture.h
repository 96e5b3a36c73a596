// The technologies on fakes: units and heroes kept by UID with their buff holders, every change
// noted as a line; buildings and towers on the fake battle model; the technologies config
// installed by the test; steps of the fixed 1/30 s.
#pragma once

#include "native/game/gamesound/gamesound.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameplay/techs_logic/tech_update_logic.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "tests/sources/gameapi/logic/config_fixture.h"
#include "tests/support/fake_battle.h"

#include <cstdio>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace test {

using Lines = std::vector<std::string>;
constexpr float kTechStep = 1.0f / 30.0f;

class FakeTechWorld : public techs_logic::TechWorld {
public:
    FakeTechWorld() { techs_logic::installWorld(this); }
    ~FakeTechWorld() override { techs_logic::installWorld(nullptr); }

    // A unit in the unit registry; a hero in both registries (as the unit logics register them).
    techs_logic::TechUnit& addUnit(int uid, math::Vec2 center, int unitType = 0, bool enemy = true) {
        techs_logic::TechUnit& unit = byUid[uid];
        unit.uid = uid;
        unit.center = center;
        unit.unitType = unitType;
        unit.enemy = enemy;
        unit.luaObject = luaKiv::LuaRef{uid};
        unitOrder.push_back(uid);
        return unit;
    }
    techs_logic::TechUnit& addHero(int uid, math::Vec2 center, int kind, bool enemy = true) {
        techs_logic::TechUnit& hero = addUnit(uid, center, 10, enemy);
        hero.heroKind = kind;
        heroOrder.push_back(uid);
        return hero;
    }
    void removeUnit(int uid) {
        byUid.erase(uid);
        std::erase(unitOrder, uid);
        std::erase(heroOrder, uid);
    }
    techs_logic::TechUnit& unit(int uid) { return byUid.at(uid); }
    int holders(int uid, int type) { return refs[uid][type]; }

    int getUnitsCount() override { return int(unitOrder.size()); }
    bool getUnit(int index, techs_logic::TechUnit* unit) override {
        return index >= 0 && index < int(unitOrder.size()) && findUnit(unitOrder[size_t(index)], unit);
    }
    int getHeroesCount() override { return int(heroOrder.size()); }
    bool getHero(int index, techs_logic::TechUnit* unit) override {
        return index >= 0 && index < int(heroOrder.size()) && findUnit(heroOrder[size_t(index)], unit);
    }
    bool findUnit(int uid, techs_logic::TechUnit* unit) override {
        auto it = byUid.find(uid);
        if (it == byUid.end()) return false;
        *unit = it->second;
        return true;
    }
    bool addBuff(int uid, int type, float value, float time) override {
        if (!byUid.count(uid)) return false;
        note("addBuff %d %d %g %g", uid, type, double(value), double(time));
        return ++refs[uid][type] == 1;
    }
    bool hasBuff(int uid, int type) override { return refs[uid][type] > 0; }
    bool removeBuff(int uid, int type) override {
        if (!byUid.count(uid) || refs[uid][type] <= 0) return false;
        note("removeBuff %d %d", uid, type);
        return --refs[uid][type] == 0;
    }
    bool heal(int uid, float amount) override {
        note("heal %d %g", uid, double(amount));
        return byUid.count(uid) != 0;
    }
    float getMaxHealth(int uid) override { return maxHealth[uid]; }
    void addEmpBlock(int uid, float seconds) override { note("heroEmp %d %g", uid, double(seconds)); }
    void addHacking(int uid, float seconds, float performance) override {
        note("heroHacking %d %g %g", uid, double(seconds), double(performance));
    }
    bool isReplay() override { return replay; }
    void techFinish(int techUid) override {
        if (!replay) finished.push_back(techUid);
    }
    techs_logic::TechModule getModule(int techType) override {
        auto it = modules.find(techType);
        return it == modules.end() ? techs_logic::TechModule{} : it->second;
    }
    techs_logic::TechModule& setModule(int techType, std::map<int, int> attributes) {
        techs_logic::TechModule& module = modules[techType];
        module.present = true;
        for (auto [attribute, value] : attributes)
            module.attributes[attribute] = value;
        return module;
    }

    Lines take() {
        Lines out;
        out.swap(calls);
        return out;
    }

    std::map<int, techs_logic::TechUnit> byUid;
    std::vector<int> unitOrder;
    std::vector<int> heroOrder;
    std::map<int, std::map<int, int>> refs;
    std::map<int, float> maxHealth;
    std::map<int, techs_logic::TechModule> modules;
    std::vector<int> finished;
    bool replay = false;
    Lines calls;

private:
    template <class... A> void note(const char* format, A... args) {
        char text[128];
        std::snprintf(text, sizeof text, format, args...);
        calls.push_back(text);
    }
};

// A sound kind that plays nothing; it notes the template of each sound made.
struct TechProbeSound : GameSound {
    void destroy() override { delete this; }
    float getDuration() override { return 1.0f; }
    void onStateChanged(int) override {}
    void applyVolume(float) override {}
    void applySpeed(float) override {}
};

struct TechProbeSoundTemplate : GameSoundTemplate {
    explicit TechProbeSoundTemplate(const char* name) : GameSoundTemplate(name) {}
    const char* getType() const override { return "probe"; }
    GameSound* create(const math::Vec2*) override {
        made.push_back(getName());
        return new TechProbeSound;
    }
    bool preload(bool unload) override { return !unload; }
    bool load(plist::Elem) override { return true; }

    // Templates of these names; the sounds made are noted from now on.
    static void install(std::initializer_list<const char*> names) {
        GameSoundTemplate::reg(
            "probe", [](const char* name) -> GameSoundTemplate* { return new TechProbeSoundTemplate(name); },
            [](GameSoundTemplate* t) { delete t; });
        for (const char* name : names)
            ASSERT_NE(GameSoundTemplate::create("probe", name), nullptr);
        made.clear();
    }
    static void uninstall() {
        GameSound::removeAll();
        GameSoundTemplate::removeAll();
        GameSoundTemplate::unregisterAll();
    }
    static inline Lines made;
};

class TechFixture : public ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        techs_logic::TechUpdateLogic::resetUIDs();
        mConfig = install(gameAPI::techs::kTechnologiesConfig);
    }

    // The level record of a technology's config name, created up to that level.
    plist::Elem level(const char* name, int index = 0) {
        plist::Elem levels = mConfig.getElement(name);
        if (!levels.isValid()) levels = mConfig.addArray(name);
        while (int(levels.getNumElems()) <= index)
            levels.addDict(nullptr);
        return levels.getElementAt(uint32_t(index));
    }
    GamePosition* place(math::Vec2 center, int size = 1) {
        positions.push_back(makePosition(center, size));
        return positions.back().get();
    }
    template <class T> std::unique_ptr<T> make(math::Vec2 center) {
        return std::make_unique<T>(place(center));
    }
    // A building logic (or a tower kind) on the star-base building uid, script object uid too.
    template <class T = BuildingUpdateLogic>
    std::unique_ptr<T> makeBuilding(int uid, int type, math::Vec2 center, float health = 100.0f) {
        model.addBuilding(uid, type, health);
        auto building = std::make_unique<T>(place(center, 2));
        building->setLuaObject(luaKiv::LuaRef{uid});
        building->setBuildingUID(unsigned(uid));
        if constexpr (std::is_base_of_v<towers_logic::TowerLogicBase, T>)
            building->setGameAPIBaseObjectUniqueID(unsigned(uid));
        return building;
    }
    // The script calls made since the last take, those of the debug damage function left out.
    Lines hits() {
        Lines out;
        for (const std::string& call : scripts.take())
            if (call.rfind("techDebug_", 0) != 0) out.push_back(call);
        return out;
    }
    // Steps the logic n times by dt.
    static void run(UpdateLogic& logic, int steps, float dt = kTechStep) {
        for (int i = 0; i < steps; ++i)
            logic.update(dt);
    }

    FakeTechWorld world;
    FakeBattleModel model;
    FakeScripts scripts;
    plist::Elem mConfig;
    std::vector<std::unique_ptr<GamePosition>> positions;
};

} // namespace test
