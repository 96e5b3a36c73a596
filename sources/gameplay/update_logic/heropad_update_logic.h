// The battle logic of a hero pad, which counts the heroes that came out of it and asks its script
// to bring out one more, and the hero spawn, which brings the defender's heroes out of their pads
// while someone attacks the base: one pass every few seconds, never more heroes out at once than
// the defender owns and the config allows. Main thread only.
#pragma once

#include "sources/gameplay/update_logic/building_update_logic.h"

#include <cstdint>
#include <vector>

class HeropadUpdateLogic : public BuildingUpdateLogic {
public:
    explicit HeropadUpdateLogic(GamePosition* position);
    ~HeropadUpdateLogic() override;

    bool canUseDurabilityArtifact() override { return false; }
    bool isUsingArtifact(int /*artifactType*/) override { return false; }
    int getDurabilityDuration() override { return 0; }
    // A hero already standing on the attached pad counts as brought out.
    void applyModules() override;

    // Asks the script for one more hero; true (and counted once) when it came out.
    bool spawnHero();
    // A defender this pad sent joined the battle's record.
    void countSpawn() { ++mSpawnedHeroes; }
    bool hasSpawned(int count) const { return mSpawnedHeroes >= count; }
    int getSpawnedHeroes() const { return mSpawnedHeroes; }

    static int getHeroPadsCount();
    static HeropadUpdateLogic* getHeroPad(int index); // null (reported) outside the registry
    static HeropadUpdateLogic* getHeroPadByHeroType(int heroType);

protected:
    void onLeavePlay() override;

private:
    void leaveRegistry();

    static std::vector<HeropadUpdateLogic*> msHeroPads;

    int32_t mSpawnedHeroes = 0;
};

namespace herospawn {

void init();           // after the star base is known; active only in an attack
void update(float dt); // the periodic step
void onAttackStarted(uint8_t eventId, void* data);
int onDefenderKilled(); // a defending hero died; the new count of heroes out
void shutdown();

// State, for the battle's tools and tests.
int getDefenderLimit();
float getSpawnDelay();
int getSpawnedCount();
float getSpawnTimer();
bool isActive(); // the step and the event are installed

} // namespace herospawn
