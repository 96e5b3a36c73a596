// Test fixture of the file module: storage folders in a temporary directory and zip archives built
// with libzip.
#pragma once

#include "native/core/file.h"
#include "native/core/memory.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/work_time.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>
#include <zip.h>

namespace test {

using ZipEntries = std::vector<std::pair<std::string, std::string>>; // name, bytes; "x/" is a folder

// Writes a new zip file holding the entries in the given order.
inline void makeZip(const std::string& path, const ZipEntries& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.substr(0, name.size() - 1).c_str(), 0), 0);
            continue;
        }
        zip_source_t* source =
            zip_source_buffer(archive, bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0);
        ASSERT_NE(source, nullptr);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, 0), 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

// The entry names and bytes of a zip file, in index order.
inline ZipEntries readZip(const std::string& path) {
    ZipEntries entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, i, 0, &st);
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(archive, i, 0);
        if (f) {
            if (st.size) zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        entries.emplace_back(st.name, bytes);
    }
    zip_discard(archive);
    return entries;
}

class FileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"data", "documents", "storage", "cache", "public"})
            ASSERT_TRUE(file::createDirectory(file::stNone, (dir.path() + "/" + folder).c_str()));
        roots = {dir.file("data"),  dir.file("documents"), dir.file("storage"), dir.file("cache"), "", "",
                 dir.file("public")};
        file::Setup setup = {};
        for (int i = 0; i < file::numStorageTypes; ++i)
            setup.roots[i] = roots[i].c_str();
        setup.mainArchivePath = "";
        setup.patchArchivePath = "";
        file::init(setup);
    }
    void TearDown() override { file::shutdown(); }

    // The whole file through readData as a string; "<null>" when it returns null.
public:
    static std::string readText(int storage, const char* path, file::Archive* archive = nullptr) {
        uint32_t size = 0;
        char* data =
            static_cast<char*>(file::readData(storage, path, file::Reader::Document, &size, archive));
        if (!data) return "<null>";
        std::string text(data, size);
        EXPECT_EQ(data[size], 0);
        kiv_free(data);
        return text;
    }

protected:
    static std::string read(int storage, const char* path, file::Archive* archive = nullptr) {
        return readText(storage, path, archive);
    }

    // The pack at path in the cache storage, checked as the door checks it: refused with the line
    // (said once at the check and once at the open), or taken, patched with the cache's
    // "patch.zip", and taken again with one entry more, nothing said. A pack of rows (when given)
    // opens with that many entries.
    static void expectRefusedOrPatched(const char* path, const char* line, zip_int64_t rows = -1) {
        LogCapture log;
        EXPECT_EQ(file::validateZipAtPath(file::stCache, path), line == nullptr) << log.text();
        file::Archive* target = file::zipOpenPrivate(file::stCache, path);
        if (line) {
            EXPECT_EQ(target, nullptr);
            EXPECT_EQ(log.countOf(line), 2u) << log.text();
            EXPECT_EQ(log.countOf("\n"), 2u) << log.text();
            return;
        }
        ASSERT_NE(target, nullptr) << log.text();
        if (rows < 0) rows = zip_get_num_entries(target, 0);
        EXPECT_EQ(zip_get_num_entries(target, 0), rows);
        file::Archive* patch = file::zipOpenPrivate(file::stCache, "patch.zip");
        ASSERT_NE(patch, nullptr);
        EXPECT_TRUE(file::zipApplyContentPatch(target, patch));
        EXPECT_TRUE(file::zipClose(target, true));
        EXPECT_TRUE(file::zipClose(patch, false));
        EXPECT_TRUE(file::validateZipAtPath(file::stCache, path));
        target = file::zipOpenPrivate(file::stCache, path);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(zip_get_num_entries(target, 0), rows + 1);
        EXPECT_TRUE(file::zipClose(target, false));
        EXPECT_EQ(log.countOf("\n"), 0u) << log.text();
    }

    // The pack in the cache storage refused by every door (the check, a private open, an open)
    // with the line once each and nothing more, a refusal costing less than the accepted open.
    static void expectRefusedByEveryDoor(const char* name, const char* line, const Work& accepted) {
        {
            LogCapture log;
            EXPECT_FALSE(file::validateZipAtPath(file::stCache, name));
            EXPECT_EQ(file::zipOpenPrivate(file::stCache, name), nullptr);
            EXPECT_EQ(file::zipOpen(file::stCache, name, false), nullptr);
            EXPECT_EQ(log.countOf(line), 3u) << log.text();
            EXPECT_EQ(log.countOf("\n"), 3u) << log.text();
        }
        LogCapture quiet; // the timed refusals' lines
        EXPECT_TRUE(costRatioBelow(
            1.0, accepted, {[name] { EXPECT_EQ(file::zipOpenPrivate(file::stCache, name), nullptr); }}));
    }

    TempDir dir;
    std::vector<std::string> roots;
};

} // namespace test
