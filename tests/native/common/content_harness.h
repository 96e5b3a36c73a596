// Shared pieces of the content tests: the storages in a temporary folder, zip archives built with
// libzip, their content digests, and plist documents.
#pragma once

#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/core/vary.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>
#include <string>

namespace content_test {

using Entries = std::map<std::string, std::string>;

// The bytes of a zip archive holding the entries.
inline std::string makeZip(const test::TempDir& dir, const Entries& entries) {
    const std::string path = dir.file("build.zip");
    std::filesystem::remove(path);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    if (!archive) return "";
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        EXPECT_GE(zip_file_add(archive, name.c_str(), source, 0), 0) << name;
    }
    EXPECT_EQ(zip_close(archive), 0);
    return dir.read("build.zip");
}

// An archive of the entries, each stored as it is (no deflate).
inline std::string makeStoredZip(const test::TempDir& dir, const Entries& entries) {
    const std::string path = dir.file("stored.zip");
    std::filesystem::remove(path);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    if (!archive) return "";
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, 0);
        EXPECT_GE(index, 0) << name;
        EXPECT_EQ(zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0), 0) << name;
    }
    EXPECT_EQ(zip_close(archive), 0);
    return dir.read("stored.zip");
}

// Each entry's name and method.
inline std::vector<std::pair<std::string, int>> methodsOf(const std::string& path) {
    std::vector<std::pair<std::string, int>> out;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        out.emplace_back(st.name, int(st.comp_method));
    }
    zip_discard(archive);
    return out;
}

// Bytes whose every position starts the same three-byte string and diverges at the fourth, so
// deflate walks its longest hash chain at each byte for matches too short to take.
inline std::string deflateSlowBytes(size_t size) {
    std::mt19937 rng(7);
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i += 4) {
        bytes.replace(i, std::min<size_t>(3, size - i), "abc", std::min<size_t>(3, size - i));
        if (i + 3 < size) bytes[i + 3] = char(rng());
    }
    return bytes;
}

// The entries of an archive file.
inline Entries readZip(const std::string& path) {
    Entries out;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, i, 0, &st);
        std::string bytes(st.size, '\0');
        zip_file_t* f = zip_fopen_index(archive, i, 0);
        if (f) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        out[st.name] = bytes;
    }
    zip_discard(archive);
    return out;
}

// The content digest the engine computes for an archive of these bytes.
inline std::string contentDigest(const test::TempDir& dir, const std::string& zipBytes) {
    dir.write("digest.zip", zipBytes);
    file::Archive* zip = file::zipOpen(file::stLocal, dir.file("digest.zip").c_str(), false);
    EXPECT_NE(zip, nullptr);
    SimpleString<33> out;
    if (zip) {
        EXPECT_TRUE(file::zipGetContentMD5(zip, out));
        file::zipClose(zip, false);
    }
    return out.c_str();
}

inline std::string documentBytes(plist::Element* root, bool binary) {
    uint32_t size = 0;
    void* bytes = plist::save(root, binary, &size);
    std::string out(static_cast<const char*>(bytes), size);
    kiv_free(bytes);
    return out;
}

// A dictionary document owned by the test.
struct Doc {
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    Doc() = default;
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
    ~Doc() { plist::Element::release(root); }
    plist::Elem elem() const { return plist::Elem(root); }
    std::string bytes(bool binary = true) const { return documentBytes(root, binary); }
};

// The file module's storages in folders "data", "cache", "storage" and "documents" of root.
struct StorageRoots {
    std::string data, cache, storage, documents;
};
inline StorageRoots initStorages(const test::TempDir& root) {
    for (const char* dir : {"data/configs/logic", "cache", "storage", "documents"})
        std::filesystem::create_directories(root.file(dir));
    StorageRoots roots{root.file("data"), root.file("cache"), root.file("storage"), root.file("documents")};
    file::Setup setup = {};
    setup.roots[file::stData] = roots.data.c_str();
    setup.roots[file::stDocuments] = roots.documents.c_str();
    setup.roots[file::stPersistentStorage] = roots.storage.c_str();
    setup.roots[file::stCache] = roots.cache.c_str();
    setup.roots[file::stNone] = "";
    setup.roots[file::stLocal] = "";
    setup.roots[file::stPublicDocuments] = roots.documents.c_str();
    setup.mainArchivePath = "";
    setup.patchArchivePath = "";
    file::init(setup);
    return roots;
}

// The storages under a temporary folder, the engine's events, queue 0 and tasks.
class StorageFixture : public testing::Test {
protected:
    void SetUp() override {
        const StorageRoots roots = initStorages(root);
        data = roots.data;
        cache = roots.cache;
        storage = roots.storage;
        documents = roots.documents;
        plist::init();
        event::_reset();
        event::init();
        vary::init();
        vary::QueueInfo info = {24, 0.0f, 10.0f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, info));
        task::init();
    }
    void TearDown() override {
        task::shutdown();
        vary::shutdown();
        event::_reset();
        file::shutdown();
    }
    std::string stored(const std::string& path) const { return root.read("storage/" + path); }
    bool storedExists(const std::string& path) const {
        return std::filesystem::exists(root.file("storage/" + path));
    }

    test::TempDir root;
    test::TempDir scratch;
    std::string data, cache, storage, documents;
};

} // namespace content_test
