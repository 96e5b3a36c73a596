// The scripts' small services without a class of their own: texts with style and image tags,
// time, files and the platform, catalogue lookups over the configs and type tables, and the
// Steam content hand-over. Each is one global function; this header holds what native code and
// tests reach directly.
#pragma once

#include <string>

class UIElement;

namespace game {

// Characters a tagged text shows: style tags take no room, an image tag one character.
int textLengthWithoutTags(const char* text);
// Raw index in the wide text of the first `visible` shown characters, tags kept whole; at most
// the text's length.
int visibleToRawIndex(const std::u16string& text, int visible);
// Typewriter fill: the element's text shows int(total * progress) characters of text; a word
// being typed starts on the line where it will end.
void fillTextString(UIElement* element, const char* text, float progress, int total);
// The publisher's name copied into the shell's buffer; the buffer keeps its text without one.
const char* getWebPublisherName();
void registerForPushNotifications(); // asks the platform on the first call of the run only
bool hasNewSteamDLC();
bool applySteamDLC(); // always true

// Back to the state of program start (push registration not asked, empty publisher name). Tests only.
void resetToolFunctions();

} // namespace game
