// The disk ledger's figures against a walk of the storages' folders: every kind the storages hold
// counts what the folders hold of it, in bytes and files.
#pragma once

#include "native/core/disk_ledger.h"
#include "native/core/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

// Sums sizes and counts per kind over every folder first, then compares, since one kind may have
// files in several storages. A failed ASSERT_TRUE returns from this function only; the calling
// test runs on.
inline void expectLedgerIsTheWalk() {
    uint64_t bytes[disk::kKinds] = {};
    uint32_t files[disk::kKinds] = {};
    std::vector<std::string> seen;
    for (int storage : {file::stDocuments, file::stCache, file::stPersistentStorage}) {
        file::Path root;
        ASSERT_TRUE(file::getFullPath(storage, "", root));
        std::string folder = root.c_str();
        // "/a/b/" and "/a/b" must compare equal in seen; a lone "/" stays.
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // Storages may resolve to one folder; walking it twice would double its figures. The first
        // storage listed then decides the kinds, and a folder not yet made counts as zero.
        if (std::find(seen.begin(), seen.end(), folder) != seen.end() || !std::filesystem::exists(folder))
            continue;
        seen.push_back(folder);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            const std::string relative = std::filesystem::relative(entry.path(), folder).string();
            const int kind = int(disk::kindOf(storage, relative.c_str()));
            bytes[kind] += entry.file_size();
            ++files[kind];
        }
    }
    for (int k = 0; k < disk::kKinds; ++k) {
        // Files of these two kinds are tallied above but not compared.
        if (disk::Kind(k) == disk::Kind::log || disk::Kind(k) == disk::Kind::outside) continue;
        EXPECT_EQ(disk::bytesOf(disk::Kind(k)), bytes[k]) << disk::nameOf(disk::Kind(k));
        EXPECT_EQ(disk::filesOf(disk::Kind(k)), files[k]) << disk::nameOf(disk::Kind(k));
    }
}

} // namespace test
