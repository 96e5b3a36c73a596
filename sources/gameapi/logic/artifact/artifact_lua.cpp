/*
 * Publishes the artifact and artifact-list classes to Lua: each class is registered first, then
 * selected members are bound under their C++ names. KIV_LUA_METHOD entries need an object, while
 * KIV_LUA_CLASS_FUNCTION entries take what they need from their arguments. A script usually starts
 * from a list, takes an artifact from it by index or uid and then asks that artifact. The list's
 * operations that set, remove, mark or fuse artifacts have no binding here, so these entries only
 * answer questions.
 */
#include "sources/gameapi/logic/artifact/artifact_lua.h"

using gameAPI::Artifact;
using gameAPI::ArtifactList;

// clang-format off
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Artifact, memberOwned);
KIV_LUA_METHOD(Artifact, getType, &Artifact::getType);
KIV_LUA_METHOD(Artifact, getUID, &Artifact::getUID);
// The level is bound with an explicit Unsigned conversion; the other getters use the binding's
// default for their return type.
KIV_LUA_METHOD_AS(Artifact, getLevel, &Artifact::getLevel, luaKiv::Unsigned());
KIV_LUA_METHOD(Artifact, getUnitsType, &Artifact::getUnitsType);
KIV_LUA_METHOD(Artifact, getHeroType, &Artifact::getHeroType);
KIV_LUA_METHOD(Artifact, getTowerType, &Artifact::getTowerType);
KIV_LUA_METHOD(Artifact, isActive, &Artifact::isActive);
KIV_LUA_METHOD(Artifact, isPlayerSeen, &Artifact::isPlayerSeen);
KIV_LUA_METHOD(Artifact, isPlayerSeenSetup, &Artifact::isPlayerSeenSetup);
KIV_LUA_METHOD(Artifact, isUsing, &Artifact::isUsing);
KIV_LUA_METHOD(Artifact, canActivateForUnit, &Artifact::canActivateForUnit);
KIV_LUA_METHOD(Artifact, canActivateForHero, &Artifact::canActivateForHero);
// These answer for the type given, not for the object: the class table may ask.
KIV_LUA_CLASS_FUNCTION(Artifact, isForUnit, &Artifact::isForUnit);
KIV_LUA_CLASS_FUNCTION(Artifact, isForHero, &Artifact::isForHero);
KIV_LUA_CLASS_FUNCTION(Artifact, isForTower, &Artifact::isForTower);
KIV_LUA_CLASS_FUNCTION(Artifact, getMaxLevel, &Artifact::getMaxLevel);
KIV_LUA_CLASS_FUNCTION(Artifact, getTowerTypeByType, &Artifact::getTowerTypeByType);
KIV_LUA_CLASS_FUNCTION(Artifact, getArtifactTypeName, &Artifact::getArtifactTypeName);
KIV_LUA_CLASS_FUNCTION(Artifact, getArtifactTypeByName, &Artifact::getArtifactTypeByName);
KIV_LUA_CLASS_FUNCTION(Artifact, getInfo_isAvailableForUnit, &Artifact::getInfo_isAvailableForUnit);
KIV_LUA_CLASS_FUNCTION(Artifact, getInfo_isAvailableForHero, &Artifact::getInfo_isAvailableForHero);
KIV_LUA_CLASS_FUNCTION(Artifact, getInfo_isAvailableForTower, &Artifact::getInfo_isAvailableForTower);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(ArtifactList, memberOwned);
KIV_LUA_METHOD(ArtifactList, getArtifactsCount, &ArtifactList::getArtifactsCount);
// This and the uid lookup hand out Artifact pointers, which scripts use through the class
// registered above.
KIV_LUA_METHOD(ArtifactList, getArtifactByIndex, &ArtifactList::getArtifactByIndex);
KIV_LUA_METHOD(ArtifactList, getArtifactByUID, &ArtifactList::getArtifactByUID);
// The argument is a tower type, although the name speaks of an owner type.
KIV_LUA_METHOD(ArtifactList, getArtifactCountByOwnerType, &ArtifactList::getArtifactCountByOwnerType);
KIV_LUA_METHOD(ArtifactList, hasArtifact, &ArtifactList::hasArtifact);
// Static in C++, so a script can ask it without holding a list.
KIV_LUA_CLASS_FUNCTION(ArtifactList, canFuseAnyArtifacts, &ArtifactList::canFuseAnyArtifacts);
// clang-format on
