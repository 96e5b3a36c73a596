// The profiler's two text displays as screen-space text sprites above everything: font "Bender"
// 22, white, shown only while the application runs. Installed with the sprites' start.
#pragma once

namespace profiler_display {

void install();   // the profiler's text display hook
void uninstall(); // the hook removed, the sprites destroyed

} // namespace profiler_display
