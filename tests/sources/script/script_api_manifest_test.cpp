#include "tests/sources/script/script_api_manifest.h"

#include "native/lua/binding.h"
#include "tests/native/lua/lua_fixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace script_api_manifest_test {

using test::LiveScriptApi;
using test::ScriptApiManifest;

// A class the game test program registers for its own tests; no part of the game's interface.
const std::set<std::string> kTestClasses = {"ProbeLogic"};

class ScriptApiManifestTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        mManifest = test::loadScriptApiManifest();
        ASSERT_TRUE(mManifest.errors.empty()) << mManifest.errors.front();
        mLive = test::readLiveScriptApi(luaKiv::getLuaState());
    }

    ScriptApiManifest mManifest;
    LiveScriptApi mLive;
};

// The class tables against the manifest's classes: every registered method has its row (the
// engine's classes too), every row not pending is registered.
std::string classTableFaults(const ScriptApiManifest& manifest, const LiveScriptApi& live) {
    std::ostringstream faults;
    for (const auto& [className, methods] : live.classes) {
        if (kTestClasses.count(className)) continue;
        const auto rows = manifest.classes.find(className);
        if (rows == manifest.classes.end()) {
            faults << "class " << className << " is not in the manifest\n";
            continue;
        }
        std::set<std::string> expected;
        for (const test::ManifestRow& row : rows->second)
            expected.insert(row.name);
        for (const std::string& method : methods)
            if (method != "__index" && !expected.count(method))
                faults << className << "." << method << " is registered but not in the manifest\n";
    }
    for (const auto& [className, rows] : manifest.classes) {
        if (manifest.pending.count(className)) {
            // A pending class may exist only as a table of constants, never with methods.
            if (live.classes.count(className))
                faults << "class " << className << " is registered but pending in the manifest\n";
            continue;
        }
        const auto found = live.classes.find(className);
        if (found == live.classes.end()) {
            faults << "class " << className << " is missing\n";
            continue;
        }
        for (const test::ManifestRow& row : rows) {
            const bool registered = found->second.count(row.name) > 0;
            if (manifest.isPending(className, row.name)) {
                if (registered) faults << className << "." << row.name << " is registered but pending\n";
            } else if (!registered) {
                faults << className << "." << row.name << " is missing\n";
            }
        }
    }
    return faults.str();
}

TEST_F(ScriptApiManifestTest, ClassTablesHoldExactlyTheMethodsOfTheManifest) {
    EXPECT_EQ(classTableFaults(mManifest, mLive), "");
}

TEST_F(ScriptApiManifestTest, GlobalFunctionsAreExactlyThoseOfTheManifest) {
    std::set<std::string> expected;
    std::ostringstream faults;
    for (const test::ManifestRow& row : mManifest.functions) {
        expected.insert(row.name);
        const bool registered = mLive.functions.count(row.name) > 0;
        if (mManifest.pending.count(row.name)) {
            if (registered) faults << row.name << " is registered but pending\n";
        } else if (!registered) {
            faults << row.name << " is missing\n";
        }
    }
    for (const std::string& name : mLive.functions)
        if (!expected.count(name)) faults << name << " is registered but not in the manifest\n";
    EXPECT_EQ(faults.str(), "");
}

TEST_F(ScriptApiManifestTest, ConstantsHaveTheValuesOfTheManifest) {
    std::ostringstream faults;
    for (const auto& [key, value] : mManifest.constants) {
        const auto live = mLive.constants.find(key);
        if (live == mLive.constants.end())
            faults << key.first << "." << key.second << " is missing\n";
        else if (live->second != value)
            faults << key.first << "." << key.second << " is " << live->second << ", not " << value << "\n";
    }
    for (const auto& [key, value] : mLive.constants)
        if (!mManifest.constants.count(key) && !mManifest.isOtherField(key.first, key.second) &&
            !(key.first == "_G" && mManifest.other.count(key.second)))
            faults << key.first << "." << key.second << " = " << value << " is not in the manifest\n";
    EXPECT_EQ(faults.str(), "");
}

TEST_F(ScriptApiManifestTest, EveryGlobalTableIsAClassAConstantTableOrAnotherModules) {
    std::set<std::string> constantTables;
    for (const auto& [key, value] : mManifest.constants)
        constantTables.insert(key.first);
    std::ostringstream faults;
    for (const std::string& name : mLive.otherTables)
        if (!constantTables.count(name) && !mManifest.other.count(name) && !mManifest.classes.count(name))
            faults << "table " << name << " is not in the manifest\n";
    // Constant tables named like a class are that class's table once the class is registered.
    for (const std::string& name : constantTables)
        if (mManifest.classes.count(name) && !mManifest.pending.count(name) && !mLive.classes.count(name))
            faults << "constants of " << name << " are not in its class table\n";
    EXPECT_EQ(faults.str(), "");
}

// The wrapper's kinds against the row's. Every row of the game's interface is a generated wrapper:
// one without kinds was registered without its description (or written by hand), and is a fault.
void compareKinds(lua_State* L, const test::ManifestRow& row, const std::string& where,
                  std::ostream& faults) {
    luaKiv::WrapperKinds kinds;
    if (lua_isnil(L, -1)) return; // not registered: the tests above report it
    const lua_CFunction wrapper = lua_tocfunction(L, -1);
    if (!wrapper) {
        faults << where << ": bound to a " << (lua_isfunction(L, -1) ? "Lua function" : luaL_typename(L, -1))
               << ", not a wrapper\n";
        return;
    }
    if (!luaKiv::findWrapperKinds(wrapper, &kinds)) {
        faults << where << ": no kinds recorded for its wrapper\n";
        return;
    }
    if (row.args != kinds.args || row.result != kinds.result)
        faults << where << ": manifest " << row.args << " " << row.result << ", wrapper " << kinds.args << " "
               << kinds.result << "\n";
}

// A row whose name holds a script's function, or any value but a wrapper, fails by its name.
TEST_F(ScriptApiManifestTest, AKindsCheckOfARowNotBoundToAWrapperFailsByName) {
    lua_State* L = luaKiv::getLuaState();
    const struct {
        const char* name;
        const char* value; // a Lua expression
        std::string fault;
    } cases[] = {
        {"a Lua function", "function() end", "Probe.run: bound to a Lua function, not a wrapper\n"},
        {"a table", "{}", "Probe.run: bound to a table, not a wrapper\n"},
        {"nothing", "nil", ""},
    };
    test::ManifestRow row;
    row.name = "run";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(luaL_dostring(L, (std::string("return ") + c.value).c_str()), 0);
        std::ostringstream faults;
        compareKinds(L, row, "Probe.run", faults);
        lua_pop(L, 1);
        EXPECT_EQ(faults.str(), c.fault);
    }
}

// Rows of the engine's that read their arguments themselves, with what they read.
const std::map<std::string, const char*> kHandWritten = {
    {"GameSprite.setListener", "nil, or a userdata of any registered listener class"},
    {"camera_setPos", "two numbers and an action, which any value but a number animates"},
    {"camera_setScale", "a number, a position and an action, which any value but a number animates"},
    {"kiv_loadfile", "a module's name, as Lua's loaders are called"},
    {"kiv_loadfileToEnvironment", "a module's name and its environment's table"},
};

// Every generated wrapper reads and pushes the kinds its manifest row gives.
TEST_F(ScriptApiManifestTest, WrappersTakeAndGiveTheKindsOfTheManifest) {
    lua_State* L = luaKiv::getLuaState();
    std::ostringstream faults;
    int compared = 0;
    for (const auto& [className, rows] : mManifest.classes) {
        if (!mLive.classes.count(className)) continue;
        for (const test::ManifestRow& row : rows) {
            lua_getglobal(L, className.c_str());
            lua_getfield(L, -1, row.name.c_str());
            compared += lua_iscfunction(L, -1) ? 1 : 0;
            if (!kHandWritten.count(className + "." + row.name))
                compareKinds(L, row, className + "." + row.name, faults);
            lua_pop(L, 2);
        }
    }
    for (const test::ManifestRow& row : mManifest.functions) {
        lua_getglobal(L, row.name.c_str());
        if (!kHandWritten.count(row.name)) compareKinds(L, row, row.name, faults);
        lua_pop(L, 1);
    }
    EXPECT_GT(compared, 0);
    EXPECT_EQ(faults.str(), "");
}

// A kind list: "-" or kinds separated by commas; an object kind names a class of the interface or
// of another module.
bool validKinds(const ScriptApiManifest& manifest, const std::string& kinds, bool list) {
    static const std::set<std::string> kPlain = {"i", "u", "n", "b", "s", "v", "t"};
    if (kinds == "-") return true;
    size_t at = 0;
    while (at <= kinds.size()) {
        const size_t comma = std::min(kinds.find(',', at), kinds.size());
        const std::string kind = kinds.substr(at, comma - at);
        if (comma < kinds.size() && !list) return false;
        at = comma + 1;
        if (kPlain.count(kind)) continue;
        if (kind.rfind("o:", 0) != 0) return false;
        const std::string className = kind.substr(2);
        if (!manifest.classes.count(className) && !manifest.other.count(className)) return false;
    }
    return true;
}

TEST_F(ScriptApiManifestTest, ManifestIsConsistent) {
    std::ostringstream faults;
    for (const test::ManifestRow& row : mManifest.functions)
        if (!validKinds(mManifest, row.args, true) || !validKinds(mManifest, row.result, false))
            faults << "function " << row.name << " has kinds " << row.args << " " << row.result << "\n";
    for (const auto& [className, rows] : mManifest.classes)
        for (const test::ManifestRow& row : rows)
            if (!validKinds(mManifest, row.args, true) || !validKinds(mManifest, row.result, false))
                faults << className << "." << row.name << " has kinds " << row.args << " " << row.result
                       << "\n";
    std::set<std::string> functionNames;
    for (const test::ManifestRow& row : mManifest.functions)
        if (!functionNames.insert(row.name).second) faults << "function " << row.name << " twice\n";
    for (const auto& [className, rows] : mManifest.classes) {
        std::set<std::string> names;
        for (const test::ManifestRow& row : rows) {
            if (!names.insert(row.name).second) faults << className << "." << row.name << " twice\n";
            // A class's arguments and its constants share the table: no key may hide a method.
            if (mManifest.constants.count({className, row.name}))
                faults << className << "." << row.name << " is a method and a constant\n";
        }
        if (rows.size() > 254) faults << className << " has more methods than a class table holds\n";
        if (functionNames.count(className)) faults << className << " is a class and a function\n";
    }
    for (const std::string& name : mManifest.pending) {
        const size_t dot = name.find('.');
        const std::string owner = name.substr(0, dot);
        if (!mManifest.classes.count(owner) && !functionNames.count(owner))
            faults << "pending " << name << " names no manifest entry\n";
    }
    EXPECT_EQ(faults.str(), "");
}

} // namespace script_api_manifest_test

namespace script_api_manifest_test {

// The number of arguments a row's kinds list.
int argumentCount(const std::string& kinds) {
    return kinds == "-" ? 0 : int(std::count(kinds.begin(), kinds.end(), ',')) + 1;
}

// Whether the freeing call an owned row names is a row that takes the row's result: a function or
// class-level method whose first argument is of the result's class, or a method of that class
// without arguments.
bool freesResultOf(const ScriptApiManifest& manifest, const test::ManifestRow& row) {
    const std::string& call = row.effect.freeCall;
    const std::string resultClass = row.result.rfind("o:", 0) == 0 ? row.result.substr(2) : "";
    if (resultClass.empty()) return false;
    const std::string argument = "o:" + resultClass;
    const auto takesIt = [&](const std::string& args) { return args.substr(0, args.find(',')) == argument; };
    const size_t dot = call.find('.');
    if (dot == std::string::npos)
        return std::any_of(
            manifest.functions.begin(), manifest.functions.end(),
            [&](const test::ManifestRow& free) { return free.name == call && takesIt(free.args); });
    const auto rows = manifest.classes.find(call.substr(0, dot));
    return rows != manifest.classes.end() && rows->first == resultClass &&
           std::any_of(rows->second.begin(), rows->second.end(), [&](const test::ManifestRow& free) {
               return free.name == call.substr(dot + 1) &&
                      (free.classLevel ? takesIt(free.args) : free.args == "-");
           });
}

// Every row says what it does to what scripts grow, and an order it names is one of its arguments:
// a row added without the column fails here, so the growth check below cannot miss it.
std::string columnFaults(const ScriptApiManifest& manifest) {
    std::ostringstream faults;
    const auto check = [&](const test::ManifestRow& row, const std::string& where) {
        if (row.effect.verb == test::GrowthEffect::Missing) {
            faults << "line " << row.line << ": " << where << " says nothing of what it grows ('"
                   << row.effect.text << "')\n";
        } else if (row.effect.argument > argumentCount(row.args)) {
            faults << "line " << row.line << ": " << where << " takes its order from argument "
                   << row.effect.argument << " of " << row.args << "\n";
        } else if (!row.effect.freeCall.empty() && !freesResultOf(manifest, row)) {
            faults << "line " << row.line << ": " << where << " is freed by " << row.effect.freeCall
                   << ", which takes no " << row.result << "\n";
        }
    };
    for (const test::ManifestRow& row : manifest.functions)
        check(row, row.name);
    for (const auto& [className, rows] : manifest.classes)
        for (const test::ManifestRow& row : rows)
            check(row, className + "." + row.name);
    return faults.str();
}

TEST_F(ScriptApiManifestTest, EveryRowSaysWhatItDoesToWhatScriptsGrow) {
    EXPECT_EQ(columnFaults(mManifest), "");
}

// The engine's classes are held to their rows as the game's are: a method of one without its row,
// or a row without its column, fails by name.
TEST_F(ScriptApiManifestTest, AnEngineMethodWithoutItsRowOrColumnFailsByName) {
    ASSERT_TRUE(mManifest.other.count("AnimSprite"));
    const auto findCreate = [](std::vector<test::ManifestRow>& rows) {
        return std::find_if(rows.begin(), rows.end(),
                            [](const test::ManifestRow& row) { return row.name == "create"; });
    };
    const struct {
        const char* name;
        void (*change)(ScriptApiManifest& manifest, std::vector<test::ManifestRow>::iterator create);
        std::string classFault;
        std::string columnFault;
    } kCases[] = {
        {"the row dropped",
         [](ScriptApiManifest& m, std::vector<test::ManifestRow>::iterator create) {
             m.classes["AnimSprite"].erase(create);
         },
         "AnimSprite.create is registered but not in the manifest", ""},
        {"the column dropped",
         [](ScriptApiManifest&, std::vector<test::ManifestRow>::iterator create) {
             create->effect = test::parseGrowthEffect("");
         },
         "", "AnimSprite.create says nothing of what it grows"},
        {"the class dropped",
         [](ScriptApiManifest& m, std::vector<test::ManifestRow>::iterator) {
             m.classes.erase("AnimSprite");
         },
         // The rows that name one of its methods as their freeing call name nothing then.
         "class AnimSprite is not in the manifest",
         "createAnimSprite is freed by AnimSprite.remove, which takes no"},
    };
    for (const auto& c : kCases) {
        ScriptApiManifest manifest = mManifest;
        auto& rows = manifest.classes["AnimSprite"];
        const auto create = findCreate(rows);
        ASSERT_NE(create, rows.end());
        c.change(manifest, create);
        const std::string classes = classTableFaults(manifest, mLive);
        const std::string column = columnFaults(manifest);
        if (c.classFault.empty())
            EXPECT_EQ(classes, "") << c.name;
        else
            EXPECT_NE(classes.find(c.classFault), std::string::npos) << c.name << ": " << classes;
        if (c.columnFault.empty())
            EXPECT_EQ(column, "") << c.name;
        else
            EXPECT_NE(column.find(c.columnFault), std::string::npos) << c.name << ": " << column;
    }
}

// The rows whose wrappers call one native function: each target's rows say the same of what
// they grow, or every one of them is named.
struct TargetRow {
    const void* target;
    std::string where;
    std::string effect; // the column as written
};
std::string disagreeingWrappers(const std::vector<TargetRow>& rows) {
    std::map<const void*, std::vector<const TargetRow*>> byTarget;
    for (const TargetRow& row : rows)
        if (row.target) byTarget[row.target].push_back(&row);
    std::ostringstream faults;
    for (const auto& [target, shared] : byTarget) {
        (void)target;
        const bool agree = std::all_of(shared.begin(), shared.end(), [&](const TargetRow* row) {
            return row->effect == shared.front()->effect;
        });
        if (agree) continue;
        faults << "one native function, classed differently:";
        for (const TargetRow* row : shared)
            faults << " " << row->where << " (" << row->effect << ")";
        faults << "\n";
    }
    return faults.str();
}

TEST(ScriptApiManifestGrowthColumn, WrappersOfOneFunctionDisagreeingAreNamed) {
    const int a = 0, b = 0;
    const struct {
        const char* name;
        std::vector<TargetRow> rows;
        std::string fault;
    } kCases[] = {
        {"two wrappers agreeing", {{&a, "S.f", "grows"}, {&a, "H.f", "grows"}}, ""},
        {"two wrappers of one function",
         {{&a, "S.f", "grows"}, {&a, "H.f", "none"}},
         "one native function, classed differently: S.f (grows) H.f (none)\n"},
        {"an order differing",
         {{&a, "S.f", "grows:key@1"}, {&a, "H.f", "grows"}},
         "one native function, classed differently: S.f (grows:key@1) H.f (grows)\n"},
        {"two functions", {{&a, "S.f", "grows"}, {&b, "H.f", "none"}}, ""},
        {"no target known", {{nullptr, "S.f", "grows"}, {nullptr, "H.f", "none"}}, ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(disagreeingWrappers(c.rows), c.fault) << c.name;
}

// Wrappers that call one native function (a facade on the current star base forwarding to the
// base's method, say) grow the same structure: their rows agree.
TEST_F(ScriptApiManifestTest, WrappersOfOneNativeFunctionSayTheSameOfWhatTheyGrow) {
    lua_State* L = luaKiv::getLuaState();
    std::vector<TargetRow> rows;
    const auto add = [&](const test::ManifestRow& row, const std::string& where) {
        luaKiv::WrapperKinds kinds;
        const lua_CFunction wrapper = lua_tocfunction(L, -1);
        if (wrapper && luaKiv::findWrapperKinds(wrapper, &kinds))
            rows.push_back({kinds.target, where, row.effect.text});
        lua_pop(L, 1);
    };
    for (const auto& [className, classRows] : mManifest.classes) {
        if (!mLive.classes.count(className)) continue;
        for (const test::ManifestRow& row : classRows) {
            lua_getglobal(L, className.c_str());
            lua_getfield(L, -1, row.name.c_str());
            lua_remove(L, -2);
            add(row, className + "." + row.name);
        }
    }
    for (const test::ManifestRow& row : mManifest.functions) {
        lua_getglobal(L, row.name.c_str());
        add(row, row.name);
    }
    // The facades are seen through: the helper's row and the base's or the attack's method have
    // one target.
    std::map<std::string, const void*> targets;
    for (const TargetRow& row : rows)
        targets[row.where] = row.target;
    ASSERT_NE(targets["StarBase.createDecoration"], nullptr);
    EXPECT_EQ(targets["StarBaseHelper.createDecoration"], targets["StarBase.createDecoration"]);
    ASSERT_NE(targets["AttackInfo.unitAttack"], nullptr);
    EXPECT_EQ(targets["StarBaseHelper.unitAttack"], targets["AttackInfo.unitAttack"]);
    EXPECT_EQ(disagreeingWrappers(rows), "");
}

TEST(ScriptApiManifestGrowthColumn, ReadsVerbsOrdersAndArguments) {
    using test::GrowthEffect;
    const struct {
        const char* text;
        GrowthEffect::Verb verb;
        const char* order;
        int argument;
        const char* freeCall = "";
    } kCases[] = {
        {"none", GrowthEffect::None, "", 0},
        {"grows", GrowthEffect::Grows, "", 0},
        {"removes:key@1", GrowthEffect::Removes, "key", 1},
        {"reorders:layer@12", GrowthEffect::Reorders, "layer", 12},
        {"grows:position@2", GrowthEffect::Grows, "position", 2},
        {"owned(Path.destroy)", GrowthEffect::Grows, "", 0, "Path.destroy"},
        {"owned(tools_destroySprite):layer@2", GrowthEffect::Grows, "layer", 2, "tools_destroySprite"},
        {"", GrowthEffect::Missing, "", 0},
        {"m", GrowthEffect::Missing, "", 0},      // a row cut after its call column
        {"grows:", GrowthEffect::Missing, "", 0}, // an order without its argument
        {"grows:key", GrowthEffect::Missing, "", 0},
        {"grows:key@0", GrowthEffect::Missing, "", 0},
        {"grows:key@x", GrowthEffect::Missing, "", 0},
        {"grows:size@1", GrowthEffect::Missing, "", 0}, // no such order
        {"none:key@1", GrowthEffect::Missing, "", 0},   // nothing changes, so nothing is ordered
        {"adds", GrowthEffect::Missing, "", 0},
        {"owned", GrowthEffect::Missing, "", 0}, // the freeing call unnamed
        {"owned()", GrowthEffect::Missing, "", 0},
        {"owned(Path.destroy", GrowthEffect::Missing, "", 0},
        {"owned(.destroy)", GrowthEffect::Missing, "", 0},
        {"owned(Path.)", GrowthEffect::Missing, "", 0},
        {"owned(a.b.c)", GrowthEffect::Missing, "", 0},
        {"owned(p:destroy())", GrowthEffect::Missing, "", 0}, // a name, not code
        {"owned(Path.destroy):size@1", GrowthEffect::Missing, "", 0},
    };
    for (const auto& row : kCases) {
        const GrowthEffect effect = test::parseGrowthEffect(row.text);
        EXPECT_EQ(effect.verb, row.verb) << row.text;
        EXPECT_EQ(effect.order, row.order) << row.text;
        EXPECT_EQ(effect.argument, row.argument) << row.text;
        EXPECT_EQ(effect.freeCall, row.freeCall) << row.text;
    }
}

} // namespace script_api_manifest_test
