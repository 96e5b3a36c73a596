// A small battle model for the logic tests: star-base buildings and tower artifacts kept in maps,
// an attack log that writes each record as little-endian bytes and as a readable line, script
// objects that note every call and answer from a table, and enemy units placed by hand.
#pragma once

#include "native/math/random.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/unit_target.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

// Installs itself as the battle's model while it lives, so a test keeps one at a time: the
// destructor leaves no model installed, not the earlier one. Tests set the public fields directly.
// Lookups of an unknown building answer with a neutral value instead of failing.
class FakeBattleModel : public battle::BattleModel {
public:
    struct Building {
        int type = 0;
        int level = 1;
        int group = 4;
        float health = 100.0f;
        float maxHealth = 100.0f;
        bool upgrading = false;
        bool ruined = false;
        bool tower = false;
        // Percentage points taken by the last hit that makeDamage accepted; a refused hit leaves
        // the old figure.
        int lastHit = 0;
    };
    struct Artifact {
        int type = 0;
        int towerType = 0;
        bool hasProbability = true;
        // With {true, false} the first use succeeds and each later one fails; an empty list always
        // fails.
        std::vector<bool> rolls{true}; // answered in turn, the last one repeating
        // At -1 the scripted rolls decide. Otherwise a use succeeds when the draw modulo 100 is
        // below this, so 0 never succeeds and 100 always does.
        int percent = -1;              // when 0..100: rolls drawn from the seeded 15-bit source
        std::map<std::string, int> values;
        // Counts the uses so far, and so is the index of the next scripted roll.
        size_t next = 0;
        // The result of the latest artifactTryToUse, which artifactIsUsing reports until the next
        // try.
        bool using_ = false;
    };

    FakeBattleModel() { battle::installModel(this); }
    ~FakeBattleModel() override { battle::installModel(nullptr); }

    // The reference stays good while more buildings are added, as map nodes don't move, so a test
    // can keep it and adjust the rest. Adding a uid again resets its type, group and both health
    // figures but keeps its level, flags and last hit.
    Building& addBuilding(int uid, int type, float health = 100.0f) {
        Building& b = buildings[uid];
        b.type = type;
        b.health = b.maxHealth = health;
        // These type numbers count as towers and get the tower group: 21 is a tower, 22 is not and
        // falls in group 4.
        b.tower = (type >= 16 && type <= 21) || (type >= 26 && type <= 31) || type == 40 || type == 43 ||
                  type == 47 || type == 48 || type == 49 || type == 51;
        b.group = b.tower ? battle::kBgTower : 4;
        return b;
    }
    Artifact& addArtifact(int uid, int type, int towerType) {
        Artifact& a = artifacts[uid];
        a.type = type;
        a.towerType = towerType;
        // Remembers the order of adding, which getArtifactsForTower follows; the map alone would
        // give the order of uids. Add each uid once, or it is listed twice.
        artifactOrder.push_back(uid);
        return a;
    }

    Building* find(int uid) {
        auto it = buildings.find(uid);
        return it == buildings.end() ? nullptr : &it->second;
    }

    bool hasBuilding(int uid) override { return find(uid) != nullptr; }
    bool isTower(int uid) override { return find(uid) && find(uid)->tower; }
    int getBuildingType(int uid) override { return find(uid) ? find(uid)->type : -1; }
    int getBuildingGroup(int uid) override {
        // An unknown uid gets the number of groups, one past the last valid group when they count
        // from 0.
        return find(uid) ? find(uid)->group : battle::kNumBuildingGroups;
    }
    int getBuildingLevel(int uid) override { return find(uid) ? find(uid)->level : 0; }
    float getHealth(int uid) override { return find(uid) ? find(uid)->health : 0.0f; }
    float getMaxHealth(int uid) override { return find(uid) ? find(uid)->maxHealth : 0.0f; }
    void setHealth(int uid, float h) override {
        // Held within 0 and the maximum, so set a larger maximum before a larger health.
        if (Building* b = find(uid)) b->health = h < 0 ? 0 : (h > b->maxHealth ? b->maxHealth : h);
    }
    void setMaxHealth(int uid, int h) override {
        // Health stays as it was; only setHealth and makeDamage hold it to the new maximum.
        if (Building* b = find(uid)) b->maxHealth = float(h);
    }
    bool isUpgrading(int uid) override { return find(uid) && find(uid)->upgrading; }
    bool isRuined(int uid) override { return find(uid) && find(uid)->ruined; }
    // The star base's rule: health percentage points this hit cost.
    bool makeDamage(int uid, double damage) override {
        // Refused outside battle and for an unknown or already destroyed building. Negative damage
        // heals: from 50 of 100, damage -20 gives health 70 and a last hit of -20.
        Building* b = find(uid);
        if (!b || b->health <= 0.0f || status != battle::sBattle) return false;
        // Healing a building at full health is refused, so it changes nothing and reports no hit.
        if (damage < 0 && b->health >= b->maxHealth) return false;
        // Cuts the fraction off, so 5 of 1000 health is 0 percent here.
        auto percent = [b] { return int(b->health * 100.0f / b->maxHealth); };
        // A standing building counts as at least 1 percent. That way the blow that destroys one at
        // 5 of 1000 still costs 1 point, not 0.
        const int before = std::max(percent(), 1);
        b->health = float(b->health - damage);
        // Rounding in the float subtraction can leave a sliver of health; snapping it to zero
        // makes the building count as destroyed.
        if (b->health <= 0.001f) b->health = 0.0f;
        if (b->health > b->maxHealth) b->health = b->maxHealth;
        // Only a destroyed building reaches 0. From 100 of 200, damage 50 goes from 50 to 25
        // percent, a last hit of 25; from 5 of 1000, damage 2 stays at 1 percent, a last hit of 0.
        const int after = b->health > 0.0f ? std::max(percent(), 1) : 0;
        b->lastHit = before - after;
        return true;
    }
    int getLastHitPercent(int uid) override { return find(uid) ? find(uid)->lastHit : 0; }
    int typeToProto(int type) override { return type + 1; }
    int getFavoriteUnit(int, int) override { return favoriteUnit; }
    float getFavoriteDamageCoef(int, int) override { return favoriteCoef; }

    // Writes at most capacity uids and returns how many were written, not how many matched.
    int getArtifactsForTower(int buildingType, int* uids, int capacity) override {
        int n = 0;
        for (int uid : artifactOrder)
            if (artifacts[uid].towerType == buildingType && n < capacity) uids[n++] = uid;
        return n;
    }
    int getArtifactType(int uid) override { return artifacts.count(uid) ? artifacts[uid].type : -1; }
    int getArtifactValue(int uid, const char* key) override {
        // A key that was never set reads as 0, and the lookup adds it to the map with that value.
        return artifacts.count(uid) ? artifacts[uid].values[key] : 0;
    }
    bool artifactHasProbability(int uid) override {
        return artifacts.count(uid) && artifacts[uid].hasProbability;
    }
    bool artifactTryToUse(int uid) override {
        Artifact& a = artifacts[uid];
        // Only this branch draws from the shared logic random source. Scripted rolls leave its
        // sequence alone, so switching an artifact between the two shifts every later draw.
        if (a.percent >= 0)
            a.using_ = math::logicRandom().next15() % 100 < a.percent;
        else
            a.using_ = a.rolls.empty() ? false : a.rolls[std::min(a.next, a.rolls.size() - 1)];
        // Advances in percent mode too, so scripted rolls used afterwards start further along the
        // list.
        ++a.next;
        return a.using_;
    }
    bool artifactIsUsing(int uid) override { return artifacts.count(uid) && artifacts[uid].using_; }

    int getAttackStatus() override { return status; }
    int getDestroyedPercent() override { return destroyedPercent; }
    void towerShoot(int uid) override { record(11, {uid}, "shot " + std::to_string(uid)); }
    void towerTarget(int uid, int id, bool unit) override {
        record(12, {uid, id, unit ? 1 : 0},
               "target " + std::to_string(uid) + " " + std::to_string(id) + (unit ? " unit" : " building"));
    }
    void towerTargetCrit(int uid, int id) override {
        record(42, {uid, id}, "crit " + std::to_string(uid) + " " + std::to_string(id));
    }
    void buildingDamage(int uid, int percent) override {
        // A hit too small to move the whole percentage leaves no record, neither bytes nor line.
        if (percent != 0)
            record(8, {uid, percent}, "damage " + std::to_string(uid) + " " + std::to_string(percent));
    }
    void durabilityTower(int uid, bool active) override {
        record(30, {uid, active ? 1 : 0}, "durability " + std::to_string(uid) + (active ? " on" : " off"));
    }
    void towerStartQuantumEffect(int uid) override { record(33, {uid}, "quantum " + std::to_string(uid)); }

    // Records while in battle: the step number, the action and the values, little-endian.
    void record(int action, std::initializer_list<int> values, const std::string& line) {
        // Outside battle both the bytes and the line are dropped, so the two logs always tell of
        // the same actions.
        if (status != battle::sBattle) return;
        // Lowest byte first, whatever the machine's own order. Negative values go out in two's
        // complement: -20 becomes EC FF FF FF.
        auto put = [this](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                bytes.push_back(uint8_t(v >> (8 * i)));
        };
        // Four bytes of step, one of action, then four for each value, with no length field: a
        // reader must know the count from the action. At step 3, towerShoot(7) writes 03 00 00 00
        // 0B 07 00 00 00.
        put(uint32_t(step));
        bytes.push_back(uint8_t(action));
        for (int v : values)
            put(uint32_t(v));
        log.push_back(line);
    }
    // Hands over the lines and leaves the log empty, so each call gives only what came since the
    // last. The bytes are not touched and keep growing.
    std::vector<std::string> takeLog() {
        std::vector<std::string> out;
        out.swap(log);
        return out;
    }

    std::map<int, Building> buildings;
    std::map<int, Artifact> artifacts;
    std::vector<int> artifactOrder;
    // Starts in battle; with another status makeDamage refuses every hit and record writes
    // nothing.
    int status = battle::sBattle;
    int destroyedPercent = 0;
    int favoriteUnit = battle::kNoUnitType;
    float favoriteCoef = 1.0f;
    // Stamped on each record. Nothing in this class advances it, so a test that cares about steps
    // sets it.
    int step = 0;
    std::vector<std::string> log;
    std::vector<uint8_t> bytes;
};

// Script objects by reference number: every call is noted as "ref:method(args)"; a method's
// boolean answer comes from answers (false when not listed).
class FakeScripts : public battle::ScriptCalls {
public:
    // Like the battle model, one at a time: the destructor leaves no script receiver installed.
    FakeScripts() { battle::installScripts(this); }
    ~FakeScripts() override { battle::installScripts(nullptr); }

    static std::string format(const battle::ScriptArg& arg) {
        char text[64];
        switch (arg.kind) {
        case battle::ScriptArg::kNumber:
            // %g keeps six significant digits, so 0.5 reads "0.5" but 1234567 reads "1.23457e+06";
            // expected lines must be written that way.
            std::snprintf(text, sizeof text, "%g", arg.number);
            return text;
        case battle::ScriptArg::kBool:
            return arg.flag ? "true" : "false";
        case battle::ScriptArg::kObject:
            return "#" + std::to_string(arg.object.ref);
        case battle::ScriptArg::kPoint:
            std::snprintf(text, sizeof text, "(%g,%g)", double(arg.point.x), double(arg.point.y));
            return text;
        case battle::ScriptArg::kNil:
            return "nil";
        case battle::ScriptArg::kSprite:
            // A sprite is noted only by kind, with the flag telling an animation from a plain one;
            // a null sprite reads as "nil".
            return arg.sprite ? (arg.flag ? "anim" : "sprite") : "nil";
        }
        // Reached only by a kind that the switch does not list.
        return "?";
    }
    // Joins the arguments with commas and no spaces: head "7:hit" with the number 3 and object 4
    // gives "7:hit(3,#4)".
    static std::string line(const std::string& head, const battle::ScriptArg* args, int count) {
        std::string text = head + "(";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + format(args[i]);
        return text + ")";
    }
    bool callMethod(luaKiv::LuaRef object, const char* method, const battle::ScriptArg* args,
                    int count) override {
        // Noted before onCall runs, so calls made from inside it appear after this one, in the
        // order they began.
        calls.push_back(line(std::to_string(object.ref) + ":" + method, args, count));
        if (onCall) onCall(method);
        // Looked up after onCall, which can therefore still set the answer to the very call it is
        // handling.
        auto it = answers.find(method);
        return it != answers.end() && it->second;
    }
    int callMethodInt(luaKiv::LuaRef object, const char* method) override {
        calls.push_back(std::to_string(object.ref) + ":" + method + "()");
        // A method with no entry answers 0. Unlike callMethod, this and callMethodNumber do not
        // run onCall.
        return ints[method];
    }
    double callMethodNumber(luaKiv::LuaRef object, const char* method) override {
        calls.push_back(std::to_string(object.ref) + ":" + method + "()");
        return numbers[method];
    }
    void callGlobal(const char* function, const battle::ScriptArg* args, int count) override {
        // A global function has no object, so its line starts with the bare name and no "ref:".
        calls.push_back(line(function, args, count));
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::vector<std::string> calls;
    std::map<std::string, bool> answers;
    std::map<std::string, int> ints;
    std::map<std::string, double> numbers;
    std::function<void(const char* method)> onCall; // a script's doing inside a method call
};

// An enemy unit placed by hand; it notes the damage it receives.
class FakeUnit : public UnitTarget {
public:
    FakeUnit(int uid, math::Vec2 center, int unitType = 0, bool flying = false)
        : uid(uid), center(center), unitType(unitType), flying(flying) {
        // The uid doubles as the script reference, so unit 5 shows as "#5" in the lines of
        // FakeScripts and as "5:" before its own methods.
        setLuaObject(luaKiv::LuaRef{uid});
    }
    bool update(float) override { return true; }
    int getUID() const override { return uid; }
    int getState() const override { return state; }
    int getUnitType() const override { return unitType; }
    bool isEnemy() const override { return enemy; }
    bool isHero() const override { return hero; }
    bool isHacked() const override { return hacked; }
    bool isFlying() const override { return flying; }
    math::Vec2 getCenterPosition() const override { return center; }
    float getRobomineDeadZone() const override { return robomineDeadZone; }
    // Accepts every hit and only notes it: the state does not change, so a test that needs a dead
    // unit sets state itself.
    bool receiveDamage(float damage, luaKiv::LuaRef attacker) override {
        damages.push_back(damage);
        attackers.push_back(attacker.ref);
        return true;
    }

    int uid;
    math::Vec2 center;
    int unitType;
    bool flying;
    int state = stateAlive;
    bool enemy = true;
    bool hero = false;
    bool hacked = false;
    float robomineDeadZone = 0.0f;
    // Grows in step with attackers: the same index in both is the same hit.
    std::vector<float> damages;
    std::vector<int> attackers;
};

// A position on the map for a logic: the centre and the footprint.
inline std::unique_ptr<GamePosition> makePosition(math::Vec2 center, int size = 2) {
    auto position = std::make_unique<GamePosition>();
    position->setSize(size);
    position->setPosFromCenter(center);
    return position;
}

} // namespace test
