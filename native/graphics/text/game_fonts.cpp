/*
 * Finds a font file for each name in a fixed table and hands it to the rasteriser's loadFont.
 * loadGameFonts walks the table in order, takes the game data's own file when it exists and
 * otherwise asks systemFontPath, which tries the packaged path and then fontconfig. A name without
 * a file is logged and skipped, so one missing font does not stop the rest. The only state kept
 * between calls is the string holding fontconfig's last accepted match.
 */
#include "native/graphics/text/game_fonts.h"

#include "native/core/file.h"
#include "native/core/log.h"
#include "native/graphics/text/kiv_freetype.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace kiv_freetype {
namespace {

// clang-format off
const GameFont kGameFonts[] = {
    {"japan",        "fonts/japan.ttf",       "WenQuanYi Micro Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
    {"chinese",      "fonts/chinese.ttf",     "WenQuanYi Micro Hei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
    {"korean",       "fonts/korean.otf",      "Lexi Gulim",          "/usr/share/fonts/truetype/lexi/LexiGulim.ttf"},
    {"default_add",  "fonts/default.ttf",     "DejaVu Sans",         "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"Bender",       "fonts/Bender.otf",      "DejaVu Sans:style=Condensed Bold",
                                                                     "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf"},
    {"Arial-BoldMT", "fonts/Arial-Bold.ttf",  "DejaVu Sans:style=Bold",
                                                                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
    {"farsi",        "fonts/farsi-bold.ttf",  "DejaVu Sans:style=Bold",
                                                                     "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
};
// clang-format on

bool isFile(const char* path) {
    // stat follows symbolic links, so a link to a regular file counts; a directory or a missing
    // path does not.
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// The file fontconfig matches for pattern when the match is of the same family.
bool fontconfigMatch(const char* pattern, std::string& out) {
    // The configuration is this call's own, so it has to be destroyed on each path below.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return false;
    bool found = false;
    FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (query) {
        FcConfigSubstitute(config, query, FcMatchPattern);
        FcDefaultSubstitute(query);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, query, &result);
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        // The family is the part before the colon: "DejaVu Sans:style=Bold" gives "DejaVu Sans".
        const std::string wanted(pattern, std::strcspn(pattern, ":"));
        // FcFontMatch returns the nearest font even when the family is not installed, so a match
        // of another family is rejected here.
        if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
            wanted == reinterpret_cast<const char*>(family)) {
            // The string belongs to the match pattern and must be copied before that is destroyed.
            out = reinterpret_cast<const char*>(file);
            found = true;
        }
        if (match) FcPatternDestroy(match);
        FcPatternDestroy(query);
    }
    FcConfigDestroy(config);
    return found;
}

} // namespace

const GameFont* gameFonts(int* count) {
    if (count) *count = int(std::size(kGameFonts));
    return kGameFonts;
}

const char* systemFontPath(const char* name) {
    // Static because the returned pointer points into it; the next successful match overwrites the
    // text.
    static std::string matched;
    if (!name) return nullptr;
    for (const GameFont& font : kGameFonts) {
        if (std::strcmp(font.name, name) != 0) continue;
        if (isFile(font.packaged)) return font.packaged;
        if (fontconfigMatch(font.family, matched)) return matched.c_str();
        return nullptr;
    }
    return nullptr;
}

int loadGameFonts() {
    int loaded = 0;
    for (const GameFont& font : kGameFonts) {
        const char* path =
            file::isExists(file::stData, font.dataPath) ? font.dataPath : systemFontPath(font.name);
        if (!path) {
            KIV_LOG_ERROR("loadFont: no font file for '%s'\n", font.name);
            continue;
        }
        // A name that is already loaded is refused by loadFont and not counted.
        if (loadFont(font.name, path, -1)) ++loaded;
    }
    return loaded;
}

} // namespace kiv_freetype
