// The artifacts of one player and every change the player makes to them: setting one on a unit
// type, hero type or tower group, taking it off, marking it seen and fusing two into one. Each
// change is made locally and queued as a star-base action. The list owns its artifacts; scripts
// reach each through a checked handle that goes dead when the artifact leaves the list.
#pragma once

#include "sources/gameapi/logic/artifact/artifact.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <vector>

namespace game_logic::modules {
class PlayerModules;
}

namespace gameAPI {

class ArtifactList : public StarBaseModule {
public:
    // Artifacts one load keeps, in the answer's order: one worn by each owner an artifact can
    // have (10 unit types, 3 hero types, 57 tower types) and as many again of each level
    // (kMaxArtifactLevel) kept for fusing. Further records are passed over with one log line.
    static constexpr int kMaxArtifacts = (Artifact::kNoUnit + Artifact::kNoHero + Artifact::kNoTower) *
                                         (1 + int(artifacts::kMaxArtifactLevel));
    explicit ArtifactList(StarBase* starBase);
    ~ArtifactList();

    bool load(const game_logic::modules::PlayerModules& modules); // replaces every artifact
    void clear();
    bool addArtifact(int type, int level); // a new local artifact; sends nothing

    bool activateArtifactForUnit(Artifact* artifact, int unitType);
    bool activateArtifactForHero(Artifact* artifact, int heroType);
    bool activateArtifactForTower(Artifact* artifact, int towerType);
    bool deactivateArtifact(Artifact* artifact);
    bool setArtifactPlayerSeen(Artifact* artifact, bool seen);
    bool setArtifactPlayerSeenSetup(Artifact* artifact, bool seen);
    bool isUpgradeValid(int upgradeUID, int donorUID) const;
    bool upgradeArtifact(int upgradeUID, int donorUID); // fuses the donor into the upgraded one

    int getArtifactsCount() const { return int(mArtifacts.size()); }
    Artifact* getArtifactByIndex(int index) const;
    Artifact* getArtifactByUID(int uid) const;
    bool hasArtifact(int type) const;
    bool contains(const Artifact* artifact) const;
    bool checkArtifactWithParams(int type, int unitType) const;
    bool checkArtifactWithParamsForHero(int type, int heroType) const;
    bool checkArtifactWithParamsForTower(int type, int towerType) const;
    int getArtifactLevelForUnit(int type, int unitType) const;
    int getArtifactLevelForHero(int type, int heroType) const;
    int getArtifactLevelForTower(int type, int towerType) const;
    int getArtifactCountByOwnerType(int towerType) const; // active artifacts of the tower's group
    std::vector<Artifact*> getArtifactsForTower(int towerType) const;
    std::vector<Artifact*> getArtifactsByType(int type) const;
    int getNumNewArtifacts() const; // not yet seen in the set-up
    static bool canFuseAnyArtifacts();

private:
    void append(Artifact* artifact);
    void destroy(Artifact* artifact);
    const Artifact* findOnOwner(int type, int (Artifact::*owner)() const, int ownerType) const;
    bool activated(Artifact* artifact, int action, const char* ownerKey, int wireOwner);
    bool setSeen(Artifact* artifact, bool seen, bool setup);

    std::vector<Artifact*> mArtifacts;
};

} // namespace gameAPI
