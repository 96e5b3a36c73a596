// The sound resources of the resource loader: a load preloads a kept buffer, an unload removes it.
#pragma once

namespace sound {

void registerResourceHandlers();
void unregisterResourceHandlers();

} // namespace sound
