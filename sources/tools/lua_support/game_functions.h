// The game's operations behind the scripts' text, image and file tools: the visible length of a
// rich text, the typewriter reveal of a rich text in a text element, the look-up of an image in its
// texture forms, and the removal of a file a script names.
//
// Rich texts carry invisible tags ("<clr:", "</clr>", "<sz:", "</sz>", "<fnt:", "</fnt>", "<rct:"
// up to the next ">") and inline pictures ("[ui:" or "[img:" up to the next "]", one visible
// character). Texts are measured in UTF-16 units, at most kMaxRichText - 1 of them.
#pragma once

#include <string>

class UIElement;

namespace game_functions {

constexpr int kMaxRichText = 1024;

// The UTF-16 form of a script's UTF-8 text, cut to the rich-text capacity (never inside a pair).
std::u16string toRichText(const char* text);
// The characters shown: the length minus the tags, each picture counting one. 0 for null.
int textLengthWithoutTags(const char* text);
// The position after the first `visible` shown characters, counting the tags met on the way;
// at most the text's length.
int visibleToRawIndex(const std::u16string& text, int visible);
// Shows the first fraction (0..1) of `total` visible characters of the text in the element's text
// property; a word being typed starts on the line where it will end. Nothing for a null element
// or text, an empty text or a fraction of 0 or less (NaN included).
void fillTextString(UIElement* element, const char* text, float fraction, int total);
// Whether an image of the name exists in the game data (content packs first) as ".dds", ".webp",
// with double-resolution textures "@2x.pvrtc" and "@2x.webp", then ".png", then "@2x.png". False
// for null and for a name the checked file-name rules refuse.
bool isIconFileExists(const char* name);
// Removes the named file of a writable storage of the game (documents, persistent storage, cache)
// when the checked file-name rules accept the name; false (logged) otherwise or when it fails.
bool removeFile(int storage, const char* name);

} // namespace game_functions
