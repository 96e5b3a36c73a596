// Fuzzes archive opening: the input is written as an archive file, opened over the game data and
// then read, validated and fingerprinted the way downloaded content packs are. Every archive the
// door lets through holds no more entries than a pack may: libzip read no directory past what the
// door counted; a stream of its entry gives no more than the entry declares; and what the open
// packs' share was charged for the archive goes back when it closes.
#include "fuzz/fuzz_files.h"
#include "native/core/file.h"
#include "native/core/ledger.h"
#include "native/core/memory.h"

#include <cstdio>
#include <unistd.h>
#include <zip.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static bool inited = false;
    if (!inited) {
        fuzz::initFilesInWorkingFolder();
        inited = true;
    }
    char path[64];
    snprintf(path, sizeof(path), "fuzz_archive_%d.zip", static_cast<int>(getpid()));
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    file::validateZipAtPath(file::stCache, path);
    if (file::Archive* archive = file::zipOpen(file::stCache, path, false)) {
        const zip_int64_t entries = zip_get_num_entries(archive, 0);
        if (entries < 0 || entries > zip_int64_t(file::kMaxPackEntries)) __builtin_trap();
        SimpleString<33> md5;
        file::zipGetContentMD5(archive, md5);
        file::validateZip(archive);
        uint32_t entrySize = 0;
        kiv_free(file::readData(file::stData, "a", file::Reader::Document, &entrySize, archive));
        int streamSize = 0;
        int id = file::streamOpen(file::stData, "a", &streamSize, false);
        if (id) {
            char buffer[256];
            // A stream gives no more than its entry declares, whatever its data inflates to.
            if (file::streamRead(id, buffer, sizeof(buffer)) > streamSize) __builtin_trap();
            file::streamSetPosition(id, 1);
            file::streamClose(id);
        }
        file::zipClose(archive, false);
    }
    if (ledger::charged(ledger::Kept::packDirectories) != 0) __builtin_trap();
    unlink(path);
    return 0;
}
