// Engine operations behind script functions that other modules may call as well.
#pragma once

namespace luaKiv {

// The name with every "_lng" replaced by the current language's suffix, cut to 63 characters;
// unchanged while no language is set. The text lives in one buffer that the next call reuses.
const char* resolveLocalizedName(const char* name);

} // namespace luaKiv
