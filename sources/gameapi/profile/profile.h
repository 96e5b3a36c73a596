// The current star base of the profile module: the one base the game model works on, null while
// none is built. The profile's requests set and release it; until they exist, whoever builds a
// base sets it here.
#pragma once

namespace gameAPI {

class StarBase;

namespace profile {

StarBase* getStarBase();        // null while there is no base
StarBase* getStarBaseChecked(); // reports "starBase" when there is none
void setStarBase(StarBase* starBase);
// Forgets the base when it is the current one (called as a base is destroyed).
void releaseStarBase(const StarBase* starBase);

} // namespace profile
} // namespace gameAPI
