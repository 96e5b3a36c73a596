// Binding a map object to the star-base building it stands for: the building's type picks the
// class its script object receives it as.
#pragma once

class GameLuaObject;

namespace gameAPI {
class Building;
}

namespace map {

// Calls the object's setAPI with the building cast down to the class of its type (nil when the
// building is not of that class). A type without a class is reported and the script object is
// told nothing; so is a null object or building.
void setBuildingAPI(GameLuaObject* object, gameAPI::Building* building);

} // namespace map
