// The engine's enumerations as script constants: one table of owner, name and value per
// enumeration, one registration function per constant.
#include "native/lua/binding.h"

namespace {

using luaKiv::EnumEntry;

// The values run from 0 to 13 without a gap, and numLanguages is one past the last. A language
// added at the end takes 14 and moves the count to 15.
constexpr EnumEntry kLanguages[] = {
    {"_G", "lEnglish", 0},      {"_G", "lRussian", 1},
    {"_G", "lGerman", 2},       {"_G", "lFrench", 3},
    {"_G", "lItalian", 4},      {"_G", "lSpanish", 5},
    {"_G", "lPortuguese", 6},   {"_G", "lJapanese", 7},
    {"_G", "lKorean", 8},       {"_G", "lChineseSimplified", 9},
    {"_G", "lMalaysian", 10},   {"_G", "lIndonesian", 11},
    {"_G", "lCzech", 12},       {"_G", "lIran", 13},
    {"_G", "numLanguages", 14},
};
constexpr EnumEntry kBlinkInterpolations[] = {
    {"UIPButton", "LINEAR", 0},
    {"UIPButton", "PARABOLIC", 1},
    {"UIPButton", "INV_PARABOLIC", 2},
    {"UIPButton", "INSTANTLY", 3},
};
// Scripts compare against these numbers, so an entry keeps its value even if the rows are
// reordered.
constexpr EnumEntry kResponseStates[] = {
    {"GSProtocolResponse", "sCompleted", 0},         {"GSProtocolResponse", "sFailed", 1},
    {"GSProtocolResponse", "sCancelled", 2},         {"GSProtocolResponse", "sConnectionError", 3},
    {"GSProtocolResponse", "sConnectionTimeout", 4},
};
constexpr EnumEntry kTextContentModes[] = {
    {"UIPText", "cmParentFit", 0},
    {"UIPText", "cmDockLeftTop", 1},
    {"UIPText", "cmDockLeftCenter", 2},
    {"UIPText", "cmDockCenter", 3},
};
// Two separate series share this owner, the rt types and the rs states, so 0, 1 and 2 each appear
// under two names. No rt name has the value 4; numResourceTypes is therefore one past the highest
// type, not the number of names.
constexpr EnumEntry kResourceLoader[] = {
    {"resource_loader", "rtAtlas", 0},     {"resource_loader", "rtMaterial", 1},
    {"resource_loader", "rtSound", 2},     {"resource_loader", "rtModel", 3},
    {"resource_loader", "rtAnimation", 5}, {"resource_loader", "numResourceTypes", 6},
    {"resource_loader", "rsLoaded", 0},    {"resource_loader", "rsUnloaded", 1},
    {"resource_loader", "rsNumStates", 2},
};
constexpr EnumEntry kVideoStatuses[] = {
    {"video", "sNotExist", 0},   {"video", "sInitial", 1}, {"video", "sOpened", 2},
    {"video", "sPlaying", 3},    {"video", "sPaused", 4},  {"video", "sStoped", 5},
    {"video", "numStatuses", 6},
};
// No name here has the value 6, so numStorageTypes exceeds the six named storages by one.
constexpr EnumEntry kStorages[] = {
    {"file", "stData", 0},          {"file", "stDocuments", 1}, {"file", "stPersistentStorage", 2},
    {"file", "stCache", 3},         {"file", "stNone", 4},      {"file", "stLocal", 5},
    {"file", "numStorageTypes", 7},
};
// tNum equals the number of types before it, 0 to 6.
constexpr EnumEntry kPlistTypes[] = {
    {"plist", "tBool", 0},   {"plist", "tInt", 1},   {"plist", "tFloat", 2}, {"plist", "tData", 3},
    {"plist", "tString", 4}, {"plist", "tArray", 5}, {"plist", "tDict", 6},  {"plist", "tNum", 7},
};

// The tables are local to this unnamed namespace and reach scripts only through these lines, so a
// new table needs a line of its own.
KIV_LUA_ENUMS(kLanguages);
KIV_LUA_ENUMS(kBlinkInterpolations);
KIV_LUA_ENUMS(kResponseStates);
KIV_LUA_ENUMS(kTextContentModes);
KIV_LUA_ENUMS(kResourceLoader);
KIV_LUA_ENUMS(kVideoStatuses);
KIV_LUA_ENUMS(kStorages);
KIV_LUA_ENUMS(kPlistTypes);

} // namespace
