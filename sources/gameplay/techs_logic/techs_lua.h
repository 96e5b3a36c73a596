// The technologies, the timed events updater and the bare update logic as script classes: one
// class per kind with the methods every technology has, addTarget for the strikes and the
// teleport's placement test.
#pragma once

#include "native/lua/binding.h"
#include "sources/gameplay/techs_logic/area_techs.h"
#include "sources/gameplay/techs_logic/emp_hacking.h"
#include "sources/gameplay/techs_logic/strike_techs.h"
#include "sources/gameplay/techs_logic/support_techs.h"
#include "sources/gameplay/techs_logic/timed_events_updater.h"

// Scripts reach the class BasicUpdateLogic only through its class table, which holds no methods.
struct BasicUpdateLogic {};
KIV_LUA_CLASS(BasicUpdateLogic, "BasicUpdateLogic");
KIV_LUA_CLASS(TimedEventsUpdater, "TimedEventsUpdater");
KIV_LUA_CLASS(techs_logic::TechUpdateLogic, "TechUpdateLogic");
KIV_LUA_CLASS(techs_logic::AirStrikeUpdateLogic, "AirStrikeUpdateLogic", techs_logic::TechUpdateLogic);
KIV_LUA_CLASS(techs_logic::DurtyBombUpdateLogic, "DurtyBombUpdateLogic", techs_logic::TechUpdateLogic);
KIV_LUA_CLASS(techs_logic::EarthquakeUpdateLogic, "EarthquakeUpdateLogic", techs_logic::TechUpdateLogic);
KIV_LUA_CLASS(techs_logic::EmpStrikeUpdateLogic, "EmpStrikeUpdateLogic", techs_logic::TechUpdateLogic);
KIV_LUA_CLASS(techs_logic::HackingUpdateLogic, "HackingUpdateLogic", techs_logic::TechUpdateLogic);
KIV_LUA_CLASS(techs_logic::EnergyShieldUpdateLogic, "EnergyShieldUpdateLogic", techs_logic::TechUpdateLogic);
KIV_LUA_CLASS(techs_logic::FuryUpdateLogic, "FuryUpdateLogic", techs_logic::TechUpdateLogic);
KIV_LUA_CLASS(techs_logic::KineticArmorUpdateLogic, "KineticArmorUpdateLogic", techs_logic::TechUpdateLogic);
KIV_LUA_CLASS(techs_logic::NanoHealUpdateLogic, "NanoHealUpdateLogic", techs_logic::TechUpdateLogic);
KIV_LUA_CLASS(techs_logic::TeleportUpdateLogic, "TeleportUpdateLogic", techs_logic::TechUpdateLogic);
