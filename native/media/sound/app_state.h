// What the sound layer reads of the application: whether its window is active. The application
// core installs the query; without one the application counts as active.
#pragma once

namespace sound {

using ActiveQuery = bool (*)();
void setActiveQuery(ActiveQuery query); // null removes it
bool isAppActive();

} // namespace sound
