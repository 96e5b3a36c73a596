// The script classes of the buildings: Building (metatable "luaL_Building", any building) and one
// class per building kind, named as its native class. A script's value of a building the base has
// removed reads as gone: its calls answer nothing.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameapi/logic/baseobject/base_object_lua.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"

// Every building class is a battle's (base_object_lua.h): each of its rows says what it does in a
// battle.
KIV_LUA_CLASS(gameAPI::Building, "Building");
// The third argument names the parent script class, and every parent used in this list has its own
// row higher up: SpaceAcademy leads to Academy, and Academy to Building. A new row placed below
// its parent's keeps that order.
KIV_LUA_CLASS(gameAPI::Academy, "Academy", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::AmplifyingTower, "AmplifyingTower", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::AntiAircraftTower, "AntiAircraftTower", gameAPI::Building);
// The storage kinds (this one, EnergyStorage and TitanStorage) name Building as their parent, not
// BaseStorage, so the chain declared here does not lead from them to the BaseStorage class.
KIV_LUA_CLASS(gameAPI::AntimatterStorage, "AntimatterStorage", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::AtomicCavalry, "AtomicCavalry", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::CommandCenter, "CommandCenter", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::CorporateHQ, "CorporateHQ", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::DronPod, "DronPod", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::EnergyGenerator, "EnergyGenerator", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::EnergyStorage, "EnergyStorage", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::GattlingTower, "GattlingTower", gameAPI::Building);
// Building::createNew refuses both headquarters types, so a script cannot obtain a new one through
// it. Their upgrades also skip the minimum headquarters level check.
KIV_LUA_CLASS(gameAPI::Headquarters, "Headquarters", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::HeavyVehicleFactory, "HeavyVehicleFactory", gameAPI::Building);
// Completing an upgrade of this kind also buys a mini boost, so finishing it for crystals requires
// enough for the finish price plus the boost's next price: 30 and 20 need 50 held.
KIV_LUA_CLASS(gameAPI::HelicopterPlatform, "HelicopterPlatform", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::HeroPad, "HeroPad", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::MachineShop, "MachineShop", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::MultiRocket, "MultiRocket", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::PlasmaTower, "PlasmaTower", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::RocketLauncher, "RocketLauncher", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::ShellSquadron, "ShellSquadron", gameAPI::Building);
// Despite the prefix this is a kind of its own, directly under Building. Its construction is sent
// to the server as a tile action, and its upgrade start sends no action.
KIV_LUA_CLASS(gameAPI::SpacePlatform, "SpacePlatform", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::StarPort, "StarPort", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::TechCenter, "TechCenter", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::TechForceZeta, "TechForceZeta", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::TeslaTower, "TeslaTower", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::TitanMine, "TitanMine", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::TitanStorage, "TitanStorage", gameAPI::Building);
// A wall still at level 0 needs a free drone even when its build time is zero, unless it is built
// for crystals; SpaceWall follows the same rule.
KIV_LUA_CLASS(gameAPI::Wall, "Wall", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::SpaceAcademy, "SpaceAcademy", gameAPI::Academy);
KIV_LUA_CLASS(gameAPI::SpaceAmplifyingTower, "SpaceAmplifyingTower", gameAPI::AmplifyingTower);
KIV_LUA_CLASS(gameAPI::SpaceAntiAircraftTower, "SpaceAntiAircraftTower", gameAPI::AntiAircraftTower);
KIV_LUA_CLASS(gameAPI::SpaceAntimatterEnergyGenerator, "SpaceAntimatterEnergyGenerator",
              gameAPI::EnergyGenerator);
// The parent is TitanMine, while the energy counterpart above descends from EnergyGenerator, so
// the two antimatter generators share only Building.
KIV_LUA_CLASS(gameAPI::SpaceAntimatterTitanGenerator, "SpaceAntimatterTitanGenerator", gameAPI::TitanMine);
KIV_LUA_CLASS(gameAPI::SpaceCommandCenter, "SpaceCommandCenter", gameAPI::CommandCenter);
KIV_LUA_CLASS(gameAPI::SpaceDronPod, "SpaceDronPod", gameAPI::DronPod);
KIV_LUA_CLASS(gameAPI::SpaceGattlingTower, "SpaceGattlingTower", gameAPI::GattlingTower);
KIV_LUA_CLASS(gameAPI::SpaceHeadquarters, "SpaceHeadquarters", gameAPI::Headquarters);
KIV_LUA_CLASS(gameAPI::SpaceHeavyVehicleFactory, "SpaceHeavyVehicleFactory", gameAPI::HeavyVehicleFactory);
KIV_LUA_CLASS(gameAPI::SpaceHeroPad, "SpaceHeroPad", gameAPI::HeroPad);
KIV_LUA_CLASS(gameAPI::SpaceMachineShop, "SpaceMachineShop", gameAPI::MachineShop);
KIV_LUA_CLASS(gameAPI::SpaceMultiRocket, "SpaceMultiRocket", gameAPI::MultiRocket);
KIV_LUA_CLASS(gameAPI::SpacePlasmaTower, "SpacePlasmaTower", gameAPI::PlasmaTower);
KIV_LUA_CLASS(gameAPI::SpaceRocketLauncher, "SpaceRocketLauncher", gameAPI::RocketLauncher);
KIV_LUA_CLASS(gameAPI::SpaceTechCenter, "SpaceTechCenter", gameAPI::TechCenter);
KIV_LUA_CLASS(gameAPI::SpaceTeslaTower, "SpaceTeslaTower", gameAPI::TeslaTower);
KIV_LUA_CLASS(gameAPI::SpaceWall, "SpaceWall", gameAPI::Wall);
// Classes of the shared bases: configuration queries (class-level) and few rows.
KIV_LUA_CLASS(gameAPI::BaseTower, "BaseTower", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::BaseTotem, "BaseTotem", gameAPI::Building);
KIV_LUA_CLASS(gameAPI::BaseStorage, "BaseStorage", gameAPI::Building);
// The one shared base here that does not sit directly under Building: its chain is BaseMine,
// BaseStorage, Building. TitanMine does not pass through it.
KIV_LUA_CLASS(gameAPI::BaseMine, "BaseMine", gameAPI::BaseStorage);
KIV_LUA_CLASS(gameAPI::BaseUnitResearch, "BaseUnitResearch", gameAPI::Building);
