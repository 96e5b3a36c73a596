/*
 * Caps are looked up by reader: a name's last extension picks the reader through a linear table
 * scan, and the reader list in the header supplies both the cap and the printed name, so a new
 * extension needs only a table row. Nothing here keeps state.
 */
#include "native/core/file_caps.h"

#include "native/core/log.h"

#include <cstring>
#include <strings.h>

namespace file {
namespace {

struct Extension {
    const char* suffix;
    Reader reader;
};
// Each suffix starts with its dot because the lookup compares from the last dot to the end of the
// name; ".pvr" therefore never matches ".pvrtc".
const Extension kExtensions[] = {
    {".plist", Reader::Document}, {".txt", Reader::Document},  {".xml", Reader::Document},
    {".json", Reader::Document},  {".png", Reader::Texture},   {".jpg", Reader::Texture},
    {".jpeg", Reader::Texture},   {".webp", Reader::Texture},  {".dds", Reader::Texture},
    {".pvr", Reader::Texture},    {".pvrtc", Reader::Texture}, {".etc", Reader::Texture},
    {".etc2", Reader::Texture},   {".4444", Reader::Texture},  {".atc", Reader::Texture},
    {".astc", Reader::Texture},   {".wav", Reader::Sound},     {".ogg", Reader::Sound},
    {".mp3", Reader::Sound},      {".ttf", Reader::Font},      {".otf", Reader::Font},
    {".ttc", Reader::Font},       {".lua", Reader::Script},    {".vs", Reader::Shader},
    {".ps", Reader::Shader},      {".hlsl", Reader::Shader},   {".glsl", Reader::Shader},
    {".obj", Reader::Mesh},       {".md5mesh", Reader::Mesh},  {".md5anim", Reader::Mesh},
};

} // namespace

const char* readerName(Reader reader) {
    switch (reader) {
#define KIV_FILE_READER_NAME(name, cap)                                                                      \
    case Reader::name:                                                                                       \
        return #name;
        KIV_FILE_READERS(KIV_FILE_READER_NAME)
#undef KIV_FILE_READER_NAME
    }
    // Reached only by a value cast from outside the enumerators.
    return "unknown";
}

uint32_t entryCapOf(const char* name) {
    const char* dot = name ? strrchr(name, '.') : nullptr;
    // A slash after the last dot means the dot belongs to a folder: "maps.v2/readme" has no
    // extension and gets the 32 MiB fallback, while "maps.v2/A.PNG" gets the texture cap of 24
    // MiB.
    if (dot && !strchr(dot, '/'))
        for (const Extension& extension : kExtensions)
            if (strcasecmp(dot, extension.suffix) == 0) return capOf(extension.reader);
    return kLargestEntryCap;
}

bool fitsCap(Reader reader, uint64_t size, const char* what) {
    // The size stays 64-bit, so 4 GiB + 1 is refused rather than wrapping to 1; a size equal to
    // the cap passes.
    if (size <= capOf(reader)) return true;
    KIV_LOG_WARNING("Refused '%s' of %llu bytes: a %s read takes %u at most\n", what ? what : "",
                    static_cast<unsigned long long>(size), readerName(reader), capOf(reader));
    return false;
}

} // namespace file
