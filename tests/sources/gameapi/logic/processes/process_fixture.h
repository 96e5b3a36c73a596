// Fixture of the process tests: an own base with a headquarters, three star ports, a tech
// centre, an academy, a titan mine and two drones, small configs for the durations, and
// processes made through the factory.
#pragma once

#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/processes/process.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "tests/support/star_base_support.h"

namespace test {

// Tests reach the buildings by fixed uid through typed accessors, and pair a process with its
// owner through makeAttached, detach and discard. Creating registers a process with the base;
// attaching tells the owner about it. Both ties have to be undone when a test gets rid of a
// process.
class ProcessFixture : public StarBaseFixture {
protected:
    // Completion callbacks are logged with the uid of the owner, so these numbers show up in the
    // expected texts of the tests, such as "onMineBoostFinished 40". kGarbage must equal the uid
    // given to garbage() in SetUp.
    static constexpr uint32_t kHQ = 1, kPortA = 10, kPortB = 11, kPortC = 12, kTechCenter = 20, kAcademy = 30,
                              kMine = 40, kGarbage = 60;

    void SetUp() override {
        StarBaseFixture::SetUp();
        plist::Elem units = install(gameAPI::units::kUnitsConfig);
        // A level is an index into the array: a marine takes 10 s at levels 0 and 1, and 20 s at
        // level 2. A test that needs another duration appends an entry and raises the level to its
        // index.
        plist::Elem marine = units.addArray("space_marine");
        for (const char* time : {"10s", "10s", "20s"})
            marine.addDict(nullptr).addString("prod_time", time);
        plist::Elem grenadier = units.addArray("grenadier");
        for (const char* time : {"5s", "5s"})
            grenadier.addDict(nullptr).addString("prod_time", time);
        marine.getElementAt(1).addString("research_time", "10m");
        plist::Elem techs = install(gameAPI::techs::kTechnologiesConfig);
        plist::Elem rocket = techs.addArray("rocket_strike");
        for (const char* time : {"60s", "60s", "60s"}) {
            plist::Elem level = rocket.addDict(nullptr);
            level.addString("prod_time", time);
            level.addString("research_time", "10m");
        }
        base = make(ProfileBuilder(game_logic::profile_data::MODE_OWN)
                        .building(kHQ, Building::btHeadquarters)
                        .building(kPortA, Building::btStarPort)
                        .building(kPortB, Building::btStarPort)
                        .building(kPortC, Building::btStarPort)
                        .building(kTechCenter, Building::btTechCenter)
                        .building(kAcademy, Building::btAcademy)
                        .building(kMine, Building::btTitanMine)
                        .garbage(60)
                        .drone(500)
                        .drone(501)
                        .build());
        // The mine's own mining process is dropped, so tests start with no registered process and
        // can compare getProcessesCount with exact numbers.
        mine()->dropOwnMining();
        // Marines at level 1 take 10 s and type 1, the grenadier, at level 0 takes 5 s; the queue
        // tests do their sums with these.
        academy()->setUnitLevel(gameAPI::units::utMarine, 1);
        academy()->setUnitLevel(1, 0);
        techCenter()->setTechLevel(0, 1);
        // Whatever building the base has recorded is thrown away, so a test compares its own
        // asserts and callbacks only.
        takeAsserts();
        completions().clear();
    }

    template <class Kind> Kind* kind(uint32_t uid) {
        // Null when the uid belongs to a building of another class, or when no building has it any
        // more.
        return dynamic_cast<Kind*>(base->getBuildingByUID(int(uid)));
    }
    TestStarPort* port(uint32_t uid = kPortA) { return kind<TestStarPort>(uid); }
    TestTechCenter* techCenter() { return kind<TestTechCenter>(kTechCenter); }
    TestUnitResearch<gameAPI::Academy>* academy() {
        return kind<TestUnitResearch<gameAPI::Academy>>(kAcademy);
    }
    TestHeadquarters<gameAPI::Headquarters>* hq() {
        return kind<TestHeadquarters<gameAPI::Headquarters>>(kHQ);
    }
    TestMine<gameAPI::TitanMine>* mine() { return kind<TestMine<gameAPI::TitanMine>>(kMine); }

    template <class T> T* create(gameAPI::Process::Type type, gameAPI::BaseObject* owner) {
        // The cast is unchecked, so T has to be the class made for the type. The process is
        // registered but not attached to its owner.
        return static_cast<T*>(gameAPI::Process::create(type, base, owner));
    }
    gameAPI::Garbage* garbage() { return base->getGarbageByUID(int(kGarbage)); }
    // The owner each kind belongs to on the fixture's base.
    gameAPI::BaseObject* ownerOf(gameAPI::Process::Type type) {
        using P = gameAPI::Process;
        switch (type) {
        case P::Upgrade:
        case P::StarPortShipUpgrade:
        case P::LimitedTime:
        case P::MercTime:
        case P::ProductionUnit:
            return port();
        case P::Mining:
            return mine();
        case P::UpgradeUnit:
            return academy();
        case P::RemoveGarbage:
            return garbage();
        case P::ProductionTech:
        case P::UpgradeTech:
            return techCenter();
        default:
            // Both hero kinds end here, since the headquarters owns them.
            return hq();
        }
    }
    // Makes the process of the kind and hands it to its owner as the owner would.
    gameAPI::Process* makeAttached(gameAPI::Process::Type type) {
        // A refused creation gives null, and nothing is attached then. Kinds without a case in
        // attach, such as RemoveGarbage, come back registered with the base only.
        gameAPI::Process* process = gameAPI::Process::create(type, base, ownerOf(type));
        if (process) attach(type, process);
        return process;
    }
    // The owner drops the process of the kind, as it does when it cancels it.
    void detach(gameAPI::Process::Type type) {
        // Level-up and repair are dropped together in one call. The other kinds are dropped by
        // attaching null, which does nothing for kinds without a case in attach.
        if (type == gameAPI::Process::HeroLevelUp || type == gameAPI::Process::HeroRepair)
            hq()->detachHeroProcesses();
        else
            attach(type, nullptr);
    }
    // Drops the process from its owner and destroys it.
    void discard(gameAPI::Process* process) {
        // Detaching comes first: it needs the type from the live process, and the owner must not
        // be left holding a deleted one.
        detach(process->getType());
        gameAPI::Process::destroy(process);
    }
    void attach(gameAPI::Process::Type type, gameAPI::Process* process) {
        using P = gameAPI::Process;
        switch (type) {
        case P::Upgrade:
            port()->attachUpgrade(process);
            break;
        case P::LimitedTime:
            port()->attachLimitedTime(process);
            break;
        case P::MercTime:
            port()->attachMercenaries(process);
            break;
        case P::Mining:
            mine()->attachMining(process);
            break;
        case P::UpgradeUnit:
            academy()->attachResearch(process);
            break;
        case P::UpgradeTech:
            techCenter()->attachResearch(process);
            break;
        case P::HeroLevelUp:
            hq()->attachHeroLevelUp(process);
            break;
        case P::HeroRepair:
            hq()->attachHeroRepair(process);
            break;
        default:
            break;
        }
    }
    std::string completionLog() const {
        std::string text;
        for (const std::string& entry : completions())
            text += (text.empty() ? "" : ";") + entry;
        return text;
    }

    // Null until SetUp has run. The accessors use it unchecked, so they must not be called once a
    // test has released the base.
    gameAPI::StarBase* base = nullptr;
};

} // namespace test
