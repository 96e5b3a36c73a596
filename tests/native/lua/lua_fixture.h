// Fixture of the script tests: storage folders in a temporary directory, the file module over
// them and a Lua state made by the host, with the error callback's texts collected.
#pragma once

#include "native/core/file.h"
#include "native/lua/call_clock.h"
#include "native/lua/luakiv.h"
#include "native/lua/host_raw.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/script_libraries.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace test {

class LuaFixture : public ::testing::Test {
protected:
    static inline std::vector<std::string> sErrors;

    void SetUp() override { startFiles(""); }
    void TearDown() override {
        luaKiv::destroy();
        file::shutdown();
    }

    // Starts the file module; archive (a file under the data folder) is opened over stData.
    void startFiles(const std::string& archive) {
        for (const char* name : {"data", "documents", "storage", "cache", "local", "public"})
            std::filesystem::create_directories(mDirs.file(name));
        mRoots = {
            mDirs.file("data"),  mDirs.file("documents"), mDirs.file("storage"), mDirs.file("cache"), "",
            mDirs.file("local"), mDirs.file("public")};
        mArchive = archive.empty() ? std::string() : mDirs.file("data/" + archive);
        file::Setup setup{};
        for (int i = 0; i < file::numStorageTypes; ++i)
            setup.roots[i] = mRoots[i].c_str();
        setup.mainArchivePath = mArchive.c_str();
        setup.patchArchivePath = "";
        file::init(setup);
    }

    void createState() {
        sErrors.clear();
        luaKiv::create(&collectError);
        ASSERT_NE(luaKiv::getLuaState(), nullptr);
    }

    // The whole debug library, which scripts do not get: for tests that reach the registry,
    // metatables and hooks from Lua.
    static void openTestDebug() { luaKiv::scriptLibraries::openTestLibraries(luaKiv::getLuaState()); }

    void writeData(const std::string& name, const std::string& bytes) { writeFile("data/" + name, bytes); }
    void writeFile(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(mDirs.file(name)).parent_path());
        mDirs.write(name, bytes);
    }

    // Runs a chunk in a protected call; false (error text kept in mLastError) when it fails. Each
    // chunk, and each eval, is a turn of its own, as a frame of the loop is.
    bool run(const std::string& code) {
        callClock::beginTurn();
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        mLastError.clear();
        bool ok = luaL_loadbuffer(L, code.data(), code.size(), "test") == 0;
        if (ok) ok = luaKiv::luaProtectedCall(L, 0, 0) == 0;
        if (!ok) mLastError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, top);
        return ok;
    }

    // Runs "return <expression>" and gives the result as text via tostring.
    std::string eval(const std::string& expression) {
        callClock::beginTurn();
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        const std::string code = "return tostring(" + expression + ")";
        std::string result = "<error>";
        if (luaL_loadbuffer(L, code.data(), code.size(), "eval") == 0 &&
            luaKiv::luaProtectedCall(L, 0, 1) == 0)
            result = lua_tostring(L, -1);
        else
            mLastError = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, top);
        return result;
    }

    static void collectError(const char* message) { sErrors.emplace_back(message); }

    TempDir mDirs;
    std::vector<std::string> mRoots;
    std::string mArchive;
    std::string mLastError;
};

} // namespace test
