// The loading screen drawn by the engine from the stored state of the loading window, the wait
// box and the text field: screen-space sprites on the top layers, refreshed once per frame before
// the render step. The splash (resources "splash.png", none when missing) stays centred while the
// loading label shows. Texts appear once a font of their name exists.
#pragma once

namespace kiv_win32 {

void updateLoadingScreen(); // nothing without a renderer
void clearLoadingScreen();  // every sprite destroyed

} // namespace kiv_win32
