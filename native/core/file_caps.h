// What each reader of the file module takes at most. Every whole-file read and write names its
// reader; a file or archive entry whose size passes the reader's cap is refused, from its stat or
// declared size, before anything is allocated, and a write past it is refused, so that nothing
// written is unreadable later.
#pragma once

#include "native/core/plist/document.h"

#include <cstdint>

namespace file {

// A plist document (configs, maps, profiles, answers kept on disk, the strings tables): the
// longest document a load reads.
constexpr uint32_t kDocumentCap = plist::kMaxDocumentBytes;
// A texture file: the largest the back ends take is 2048 pixels a side (kMaxTextureSide), 16 MiB
// as RGBA8 and 21.3 MiB with its mip chain; a PNG that does not compress carries a filter byte a
// row and its chunks' headers on top.
constexpr uint32_t kTextureCap = 24u << 20;
// A sound read whole (effects; music streams): 90 s of 44.1 kHz 16-bit stereo PCM is 15.1 MiB,
// and an ADPCM sound decodes to four times its bytes.
constexpr uint32_t kSoundCap = 16u << 20;
// A font face, read whole and handed to FreeType: a CJK face with every glyph is about 20 MiB.
constexpr uint32_t kFontCap = 32u << 20;
// A script's source: Lua data tables included, the game's scripts are a few hundred KiB each; the
// parse takes a few times the text on top.
constexpr uint32_t kScriptCap = 8u << 20;
// A shader's source: a few KiB of GLSL or HLSL.
constexpr uint32_t kShaderCap = 1u << 20;
// A model's text (.obj, .md5mesh, .md5anim): a mesh reaches at most the 65,536 vertices a 16-bit
// index names, about 100 bytes of text each with its faces and weights.
constexpr uint32_t kMeshCap = 16u << 20;
// A content pack: its check inflates every declared byte once for its checksum, so the entries'
// count and the sum of their declared sizes are capped before it starts (1 GiB inflates in a few
// seconds). Its file, appended as it downloads, holds those bytes stored at worst, plus a header
// and a directory row for each entry (names of at most 512 bytes: under 2.1 MiB for 2,048).
constexpr uint32_t kMaxPackEntries = 2048;
// A pack's central directory, refused from its end record before libzip reads a row: a row of 46
// bytes for each entry, its name (512 bytes at most) and its extra fields (timestamps, owners, the
// zip64 sizes: a few dozen bytes where tools write them). Each row is held to the name and extra
// caps and to a comment cap (tools write none), the rows together to the directory's.
constexpr uint32_t kMaxPackNameBytes = 512;
constexpr uint32_t kMaxPackExtraBytes = 256;
constexpr uint32_t kMaxPackCommentBytes = 256;
constexpr uint32_t kMaxPackDirectoryBytes = kMaxPackEntries * (46 + kMaxPackNameBytes + kMaxPackExtraBytes);
// Each entry's local header, read by the door in one read of at most this: 30 bytes, then a name
// and extra fields within the row's caps. libzip's zip_close parses every kept entry's local extra
// fields and merges them into its row's with a scan of the row's list for each field, so a patch
// onto a pack costs what those fields cost: onto the pack of the caps (2,048 entries, names of 512
// bytes, 256 bytes of 4-byte fields of distinct ids in every local header and row, 1-byte entries;
// 3.3 MB) a one-entry patch takes 32 MiB over the heap before it at most (measured: 9.6 MiB).
// Unheld, 65,532 bytes of such fields in each local header (134 MB for 2,048 entries, which the
// door now refuses at the first header in under a millisecond) took that patch 496 s and 913 MiB.
constexpr uint32_t kMaxPackLocalHeaderBytes = 30 + kMaxPackNameBytes + kMaxPackExtraBytes;
// What a one-entry patch writes: the copy of its pack, then the patched copy, which zip_close
// writes with each kept entry's bytes and the patch's entries as they are stored, each keeping its
// method (none is packed again: a stored entry of 16.8 MB whose bytes make deflate slow took 49 s
// when it was). The door holds every row's bytes, from its local header to the end of its data,
// apart from every other row's, from the directory and from the end record with its comment, and
// takes only rows of a method libzip writes, so the patched copy holds at most its pack's file plus
// the patch's
// (unheld, 2,048 rows naming one entry of 1 MiB made a patch write 2 GiB from a pack of 1.1 MB,
// and a pack at the size cap so shaped would have made it write 2.2 TB). The patch, its check of
// the result included, takes at most this processor time and this for each GiB it writes, over
// every shape the door takes; most of it the kernel's, taking the written pages (measured at load
// 20, optimised and under the sanitizers alike: 0.14 to 0.43 s for the pack of the caps, which
// writes 6.6 MB; 4.2 to 5.9 s for packs of 1 GiB, which write 2 GiB).
constexpr double kPatchSeconds = 2.0;
constexpr double kPatchSecondsPerGiB = 8.0;
// A patch's delete.txt: a line for each entry of a pack, each a name and its line feed, and one
// line more.
constexpr uint32_t kMaxDeleteListBytes = (kMaxPackEntries + 1) * (kMaxPackNameBytes + 1);
constexpr uint64_t kMaxPackDeclaredBytes = 1u << 30;
constexpr uint32_t kPackCap = uint32_t(kMaxPackDeclaredBytes) + (16u << 20);

// The readers, written once: name, cap.
#define KIV_FILE_READERS(X)                                                                                  \
    X(Document, kDocumentCap)                                                                                \
    X(Texture, kTextureCap)                                                                                  \
    X(Sound, kSoundCap)                                                                                      \
    X(Font, kFontCap)                                                                                        \
    X(Script, kScriptCap)                                                                                    \
    X(Shader, kShaderCap)                                                                                    \
    X(Mesh, kMeshCap)                                                                                        \
    X(Pack, kPackCap)

enum class Reader : uint8_t {
#define KIV_FILE_READER_ENUM(name, cap) name,
    KIV_FILE_READERS(KIV_FILE_READER_ENUM)
#undef KIV_FILE_READER_ENUM
};
#define KIV_FILE_READER_COUNT(name, cap) +1
constexpr int kNumReaders = 0 KIV_FILE_READERS(KIV_FILE_READER_COUNT);
#undef KIV_FILE_READER_COUNT

constexpr uint32_t capOf(Reader reader) {
    switch (reader) {
#define KIV_FILE_READER_CAP(name, cap)                                                                       \
    case Reader::name:                                                                                       \
        return cap;
        KIV_FILE_READERS(KIV_FILE_READER_CAP)
#undef KIV_FILE_READER_CAP
    }
    return 0;
}
const char* readerName(Reader reader);

// The cap an archive entry is checked against: its reader's by the name's extension (letter case
// ignored), or the largest reader's for a name no reader claims.
uint32_t entryCapOf(const char* name);
constexpr uint32_t kLargestEntryCap = kFontCap;
static_assert(kLargestEntryCap >= kDocumentCap && kLargestEntryCap >= kTextureCap &&
                  kLargestEntryCap >= kSoundCap && kLargestEntryCap >= kScriptCap &&
                  kLargestEntryCap >= kShaderCap && kLargestEntryCap >= kMeshCap,
              "an entry of no known kind gets the largest reader's cap");

// True when size fits the reader's cap; else one line naming what and whose cap.
bool fitsCap(Reader reader, uint64_t size, const char* what);

} // namespace file
