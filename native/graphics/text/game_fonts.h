// The game's fonts: each name the game asks for maps to a font of the system's packages, unless
// the game data holds the font file itself.
#pragma once

namespace kiv_freetype {

struct GameFont {
    const char* name;     // the name texts ask for
    const char* dataPath; // the file in the game data, used when present
    const char* family;   // the packaged font's family and style, for fontconfig
    const char* packaged; // where the Debian package puts it
};

// In load order, which is the fallback order.
const GameFont* gameFonts(int* count);

// The packaged font file for one of the game's names: its packaged path when it exists, else
// fontconfig's match of its family; null for another name or when neither is found.
const char* systemFontPath(const char* name);

// Loads every game font (the rasteriser must be initialised); the number loaded.
int loadGameFonts();

} // namespace kiv_freetype
