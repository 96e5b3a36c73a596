// The script fuzzer's large values and its time check: what a script may hand in that sets the work
// of one call (long texts full of tags and markup, counts and sizes of 10^5, wide composites, many
// children), and a bound on the processor time each call takes.
#include "tests/sources/script/script_fuzzer.h"

#include "native/game/effects/composite_affectors.h"
#include "native/graphics/text/kiv_freetype.h"
#include "native/ui/elems/uielement.h"
#include "tests/support/thread_clock.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

namespace test {

namespace {

constexpr size_t kLarge = 100000;

// Repeats unit, of unitCodePoints code points, until the text holds at least count code points.
std::string repeated(const std::string& unit, size_t unitCodePoints, size_t count) {
    std::string text;
    text.reserve(unit.size() * (count / unitCodePoints + 1));
    for (size_t held = 0; held < count; held += unitCodePoints)
        text += unit;
    return text;
}

struct LargeText {
    const char* name;
    std::string text;
};

const std::vector<LargeText>& largeTexts() {
    static const std::vector<LargeText> texts = [] {
        const std::string tags = "<sz:1>a<clr:#FF00FF>b</clr><fnt:Bender>c</fnt><rct:(2,2)> ";
        const std::string markup = "[img:fuzz][ui:(1,1)]x[ui:(2,2);off:1] ";
        const std::string rightToLeft = "<sz:2>\xd7\x90 <clr:(1,2,3)>\xd7\x91</clr>";
        return std::vector<LargeText>{
            {"tags", repeated(tags, tags.size(), kLarge)},
            {"markup", repeated(markup, markup.size(), kLarge)},
            {"right-to-left text with tags", repeated(rightToLeft, rightToLeft.size() - 2, kLarge)},
            {"words", repeated("word ", 5, kLarge)},
            {"one code point above the cap", std::string(kiv_freetype::kMaxTextCodePoints + 1, 'y')},
        };
    }();
    return texts;
}

// Builders of wide values, run as a script would.
const char kBuilders[] = R"(
    function fuzzWideComposite(n)
        if n == 1 then return createAlphaAffector(0, 1, 0, 1) end
        if n == 2 then return createSequenceAffector(0, createAlphaAffector(0, 1, 0, 1), 0, nil) end
        local first = math.floor((n - 1) / 2)
        local a, b = fuzzWideComposite(first), fuzzWideComposite(n - 1 - first)
        if not a or not b then return nil end
        return createSequenceAffector(0, a, 0, b)
    end
    function fuzzManyChildren(n)
        local parent = UIElement_create('fuzzMany', true)
        local children = {}
        for i = 1, n do
            local child = UIElement_create('c' .. i, true)
            child:setLayer(n - i)
            parent:addChild(child)
            children[i] = child
        end
        return parent, children
    end
)";

} // namespace

const std::map<std::string, double>& ScriptFuzzer::timeAllowances() {
    // Calls that may take longer than kCallSeconds, with their bound and the reason. None so far.
    static const std::map<std::string, double> allowances;
    return allowances;
}

std::string ScriptFuzzer::pushLargeValue(lua_State* L) {
    const std::vector<LargeText>& texts = largeTexts();
    const uint32_t pick = random(uint32_t(texts.size()) + 6);
    if (pick < texts.size()) {
        const LargeText& large = texts[pick];
        lua_pushlstring(L, large.text.data(), large.text.size());
        return "a text of " + std::to_string(large.text.size()) + " bytes: " + large.name;
    }
    switch (pick - texts.size()) {
    case 0:
        lua_pushnumber(L, double(kLarge));
        return std::to_string(kLarge);
    case 1:
        lua_pushnumber(L, double(kLarge) + 0.5);
        return std::to_string(kLarge) + ".5";
    case 2: {
        if (mLongList == LUA_NOREF) {
            lua_createtable(L, int(kLarge), 0);
            for (size_t i = 1; i <= kLarge; ++i) {
                lua_pushnumber(L, double(i % 64));
                lua_rawseti(L, -2, int(i));
            }
            mLongList = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, mLongList);
        return "a table of " + std::to_string(kLarge) + " numbers";
    }
    case 3:
    case 4: {
        // As wide as a composite may be, or a tree far wider, refused in its upper levels.
        const int effects = pick - texts.size() == 3 ? kMaxAffectorTreeSize : 8192;
        lua_getglobal(L, "fuzzWideComposite");
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            luaL_dostring(L, kBuilders);
            lua_getglobal(L, "fuzzWideComposite");
        }
        lua_pushnumber(L, effects);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            lua_pop(L, 1);
            lua_pushnil(L);
        }
        addToPool(L, lua_gettop(L));
        return "fuzzWideComposite(" + std::to_string(effects) + ")";
    }
    default: {
        // Made once a run; it stays a value after a call ends it.
        if (mManyChildren == LUA_NOREF) {
            lua_getglobal(L, "fuzzManyChildren");
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                luaL_dostring(L, kBuilders);
                lua_getglobal(L, "fuzzManyChildren");
            }
            lua_pushnumber(L, UIElement::kMaxChildren);
            if (lua_pcall(L, 1, 2, 0) != 0) {
                lua_pop(L, 1);
                lua_pushnil(L);
                return "nil";
            }
            // Each child is the script's to end as well: a call may take it out of the parent.
            if (lua_istable(L, -1)) {
                for (int i = 1, count = int(lua_objlen(L, -1)); i <= count; ++i) {
                    lua_rawgeti(L, -1, i);
                    mHooks.keepOwned(L, "UIElement_create", lua_gettop(L), lua_gettop(L));
                    lua_pop(L, 1);
                }
            }
            lua_pop(L, 1);
            if (lua_type(L, -1) != LUA_TUSERDATA) {
                lua_pop(L, 1);
                lua_pushnil(L);
                return "nil";
            }
            mHooks.keepOwned(L, "UIElement_create", lua_gettop(L), lua_gettop(L));
            addToPool(L, lua_gettop(L));
            mManyChildren = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, mManyChildren);
        return "an element of " + std::to_string(UIElement::kMaxChildren) + " children";
    }
    }
}

void ScriptFuzzer::untimed(const std::function<void()>& body) {
    if (!mTimeCheck || mNestedSeconds.empty()) {
        body();
        return;
    }
    // Its own slot takes what the timed calls inside add, so they are not taken off twice.
    mNestedSeconds.push_back(0.0);
    const double start = threadSeconds();
    body();
    const double total = threadSeconds() - start;
    mNestedSeconds.pop_back();
    mNestedSeconds.back() += total;
}

void ScriptFuzzer::timed(const std::string& what, const std::function<void()>& body) {
    if (!mTimeCheck) {
        body();
        return;
    }
    mNestedSeconds.push_back(0.0);
    const double start = threadSeconds();
    body();
    const double total = threadSeconds() - start;
    const double own = total - mNestedSeconds.back();
    mNestedSeconds.pop_back();
    if (!mNestedSeconds.empty()) mNestedSeconds.back() += total;
    if (own > mSlowest.second) mSlowest = {what, own};
    const auto allowance = timeAllowances().find(what);
    const double bound = allowance == timeAllowances().end() ? kCallSeconds : allowance->second;
    if (own <= bound) return;
    char line[160];
    std::snprintf(line, sizeof(line), "seed %u: %s took %.2f s of processor time (bound %.2f s)", mSeed,
                  what.c_str(), own, bound);
    std::fprintf(stderr, "script fuzzer: %s\n", line);
    mSlowCalls += std::string(line) + "\n";
}

std::vector<int> orderedValues(ValueOrder order, int count, uint32_t seed) {
    std::vector<int> values;
    values.reserve(size_t(std::max(count, 0)));
    for (int low = 0, high = count - 1; low <= high;) {
        switch (order) {
        case ValueOrder::Descending:
            values.push_back(high--);
            break;
        case ValueOrder::Alternating:
            values.push_back(values.size() % 2 ? high-- : low++);
            break;
        default:
            values.push_back(low++);
        }
    }
    if (order == ValueOrder::Random) std::shuffle(values.begin(), values.end(), std::mt19937(seed));
    return values;
}

const char* valueOrderName(ValueOrder order) {
    switch (order) {
    case ValueOrder::Ascending:
        return "ascending";
    case ValueOrder::Descending:
        return "descending";
    case ValueOrder::Alternating:
        return "alternating";
    case ValueOrder::Random:
        return "random";
    }
    return "";
}

} // namespace test
