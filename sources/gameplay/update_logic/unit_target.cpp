/*
 * Keeps the list of registered units that battle code walks by index, and matches a unit against a
 * target type by whether it flies. A unit stays listed from construction until it leaves play or
 * is destroyed.
 */
#include "sources/gameplay/update_logic/unit_target.h"

#include <algorithm>

std::vector<UnitTarget*> UnitTarget::msUnits;

UnitTarget::UnitTarget(bool registered) {
    if (registered) msUnits.push_back(this);
}

UnitTarget::~UnitTarget() {
    if (!hasLeftPlay()) leaveRegistry();
}

void UnitTarget::onLeavePlay() {
    leaveRegistry();
    UpdateLogic::onLeavePlay();
}

void UnitTarget::leaveRegistry() {
    auto it = std::find(msUnits.begin(), msUnits.end(), this);
    // A unit built with registered false was never listed, so a missing entry is normal here and
    // not reported.
    if (it != msUnits.end()) msUnits.erase(it);
}

bool UnitTarget::canBeAttackedBy(int targetType) const {
    if (targetType == ttAll) return true;
    if (targetType == ttAir) return isFlying();
    if (targetType == ttGround) return !isFlying();
    // A target type other than the three above matches no unit.
    return false;
}

int UnitTarget::getUnitsCount() {
    return int(msUnits.size());
}

UnitTarget* UnitTarget::getUnit(int index) {
    if (index < 0 || index >= int(msUnits.size())) return nullptr;
    return msUnits[size_t(index)];
}
