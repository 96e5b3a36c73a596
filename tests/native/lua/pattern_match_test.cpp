// The host's string.find, match, gmatch and gsub against Lua 5.1's own: every row runs in a plain
// state with Lua's string library (the reference) and in one with the host's functions, and the
// results and error messages must be the same. Then what only the host does: the depth and the
// step budget, and the program's state using the host's functions everywhere.
#include "native/lua/pattern_match.h"

#include "native/lua/call_clock.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/native/lua/lua_rows.h"
#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace {

// Lua's own libraries, with the host's pattern functions over them or not.
class State : public test::RowState {
public:
    // The budget matters for a host state and has no effect with host false, since the lambda then
    // leaves Lua's own functions in place. Both arguments are captured by value, so the lambda
    // depends on nothing that outlives the constructor call.
    explicit State(bool host, long budget = luaKiv::pattern::kMatchStepBudget)
        : RowState([host, budget](lua_State* L) {
              // The libraries must be opened before install: opening them afterwards would put
              // Lua's own find, match, gmatch and gsub back into the string table, and the tests
              // would compare the reference with itself.
              luaL_openlibs(L);
              if (host) luaKiv::pattern::install(L, budget);
          }) {}
};

// rfind with position 0 can match at index 0 alone, so this is a prefix test. A successful result
// that merely contains the text "error " further on, as part of a string value, is not taken for a
// failure.
bool isError(const std::string& result) {
    return result.rfind("error ", 0) == 0;
}

// A result's error message without the caller's position that luaL_error puts before it.
std::string messageOf(const std::string& result) {
    // A call that unexpectedly succeeds comes back with its whole result in the text, so the
    // comparison with the expected message fails and shows what was returned.
    if (!isError(result)) return "not an error: " + result;
    // The position has the form [string "..."]:1: and the search takes it in two parts. The first
    // finds the end of the chunk name, the second the colon and space after the line number. From
    // 'error [string "x"]:1: unfinished capture' the text left is 'unfinished capture'.
    const size_t chunk = result.find("]:");
    // The test for npos keeps it out of the addition: npos + 2 wraps round to 1, and the search
    // would then cut a message without a position at its first colon and space.
    const size_t text = chunk == std::string::npos ? chunk : result.find(": ", chunk + 2);
    // With no position found, the six characters of "error " are all there is to remove.
    return text == std::string::npos ? result.substr(6) : result.substr(text + 2);
}

// Patterns over every feature and malformed ones, crossed with the subjects and calls below.
const std::vector<std::string> kPatterns = {
    "", "a", "b", ".", "..", "a*", "a+", "a-", "a?", "aa?a", "^a", "^a*", "^.-", "a$", "^$", "$", "^", "a*$",
    "$a", "a$b", "%a+", "%A+", "%c", "%C+", "%d+", "%D+", "%l+", "%L+", "%p", "%P+", "%s+", "%S+", "%u+",
    "%U+", "%w+", "%W+", "%x+", "%X+", "%z", "%Z+", "%.", "%%", "%]", "%q", "[abc]+", "[^abc]+", "[a-c]+",
    "[c-a]", "[%a_][%w_]*", "[%]]", "[]]", "[^]]+", "[]a]+", "[a-]", "[-a]", "[%-]", "[a%-z]+", "[%d%.]+",
    "[%s%p]+", "[^%s]+", "[%w-]+", "[a-cx-z]+", "[^%a%d]", "[^]", "[^^]+", "[\\128-\\255]+", "(a)", "(a*)",
    "(a-)", "()a()", "()", "(()a)", "(.-)b", "(.-)$", "(%w+)=(%w+)", "((a)(b))", "(a)%1", "(%a)%1", "(.)%1",
    "(.)(.)%2%1", "()%1", "(a*(.)%w(%s*))", "%b()", "%b{}", "%bab", "%baa", "%b()%b()", "(%b())", "%f[%w]%w+",
    "%f[%W]", "%f[%a]%a*", "%f[^%z]", "%f[%z]", "%f[%l]", "%f[%s]", "%f[]]", ".-$", ".-", "a-b", "a.-b",
    "a*b*c*", "^(%s*)(.-)(%s*)$", "%s*$", "(%d+)%.(%d+)", "[%w_]+%s*=%s*[%w_]+", "a?a?a?aaa", "x*y*z*", ".+",
    ".*", "%w*",
    // malformed
    "a%", "%", "[a", "[^", "[%", "[a%]", "(a", "a)", ")", "%1", "(a)%2", "%0", "%f", "%fa", "%b", "%ba",
    "(()", "(a)(", "[a-"};

// The subject with zero bytes is built with an explicit length of 4, because a plain literal would
// end at the first zero and leave just "a". The one with \xe9 and \xff puts bytes above 127
// through the character classes, where signed and unsigned chars could give different answers.
const std::vector<std::string> kSubjects = {"",
                                            "a",
                                            "aaa",
                                            "abcabc",
                                            "hello world",
                                            " 1.5 x=10,y=20 ",
                                            "(a(b)c)d{e}",
                                            "THE (quick) Fox%]",
                                            std::string("a\0b\0", 4),
                                            "aa\tbb\ncc]^-",
                                            "\xe9t\xe9 \xff",
                                            "abba aabb abab"};

// S and P are globals that the test sets before running these. The replacement '%1|' suits
// patterns without captures too, because Lua then lets %1 stand for the whole match. The start of
// -3 reaches before the beginning of the short subjects, and the last call searches for plain
// text, so a malformed pattern raises nothing there.
const char* kCrossCalls[] = {
    "string.find(S, P)",         "string.match(S, P)",       "iterate(string.gmatch(S, P))",
    "string.gsub(S, P, '<%0>')", "string.gsub(S, P, '%1|')", "string.find(S, P, 2)",
    "string.find(S, P, -3)",     "string.match(S, P, -1)",   "string.gsub(S, P, '-', 1)",
    "S:find(P, 1, true)"};

TEST(PatternMatchTest, MatchesLuaOverPatternsAndSubjects) {
    State reference(false), host(true);
    int compared = 0, errors = 0;
    for (const std::string& pattern : kPatterns) {
        for (const std::string& subject : kSubjects) {
            // Handing the pattern and the subject over as globals avoids quoting them inside the
            // call's text, where quotes, backslashes and line breaks would need escaping.
            reference.setGlobal("P", pattern);
            reference.setGlobal("S", subject);
            host.setGlobal("P", pattern);
            host.setGlobal("S", subject);
            for (const char* call : kCrossCalls) {
                // Error results are compared as whole strings, position included. That works
                // because both states run the same call text, so the position Lua puts before the
                // message should be the same as well.
                const std::string expected = reference.run(call);
                // The assertion ends the test at the first difference, since one wrong pattern
                // item would probably fail again for many other subjects and calls and bury the
                // useful report.
                ASSERT_EQ(host.run(call), expected)
                    << call << " with P = \"" << pattern << "\", S = \"" << subject << "\"";
                ++compared;
                errors += isError(expected);
            }
        }
    }
    // The table reaches both the results and the errors.
    EXPECT_GT(compared - errors, compared / 2);
    // Two equal errors count as a match, so a helper broken alike in both states would pass the
    // whole loop. The two bounds rule that out: more than half of the calls must succeed, and over
    // a hundred must fail.
    EXPECT_GT(errors, 100);
}

struct Row {
    const char* call;
    // Equality alone would accept a row with a typing mistake, which fails the same way in both
    // states. Stating the expected outcome makes such a row show up.
    bool fails; // the reference raises
};

// Arguments, replacements and messages, each row compared with the reference.
const Row kRows[] = {
    // find: init, negative init, plain
    {"string.find('hello', 'l')", false},
    {"string.find('hello', 'l', 4)", false},
    {"string.find('hello', 'l', -1)", false},
    {"string.find('hello', 'l', -2)", false},
    {"string.find('hello', 'h', -100)", false},
    {"string.find('hello', '', 10)", false},
    {"string.find('hello', '', 6)", false},
    {"string.find('hello', 'o', 0)", false},
    {"string.find('hello', 'x', 10)", false},
    {"string.find('', '')", false},
    {"string.find('', '', -5)", false},
    {"string.find('a.b', '.', 1, true)", false},
    {"string.find('a.b', '.', 1, 1)", false},
    {"string.find('a.b', '.', 1, nil)", false},
    {"string.find('a.b', '.', 1, false)", false},
    {"string.find('a[b', '[', 1, true)", false},
    {"string.find('a%b', '%', 1, true)", false},
    {"string.find('abcabc', 'bc', -3, true)", false},
    {"string.find('abc', '', 1, true)", false},
    {"string.find('abc', 'abcd', 1, true)", false},
    {"string.find('a\\0b', '\\0', 1, true)", false},
    {"string.find('a\\0b', 'b\\0')", false},
    {"string.find('a\\0b.', '\\0.')", false},
    {"string.find('a\\0b', '%z')", false},
    {"string.find('a\\0b', '[%z]')", false},
    {"string.find('a\\0b', '[^%z]+', 2)", false},
    {"string.find('abc', '[a', 1, true)", false},
    {"string.find('abc', '[a')", true},
    {"string.find('x=1', '(%w)=(%w)')", false},
    {"string.find('x=1', '()=()')", false},
    {"string.find(12345, 3)", false},
    {"string.find(12345, '%d', 2.7)", false},
    {"string.find('abc', 'b', '2')", false},
    {"string.find('abc', 'b', 'x')", true},
    {"string.find(nil, 'b')", true},
    {"string.find('abc')", true},
    {"string.find('abc', {})", true},
    {"('hello'):find('l+')", false},
    {"('hello'):match('(h)(e)')", false},
    {"('hello'):gsub('l', 'L')", false},
    {"iterate(('a b c'):gmatch('%a'))", false},
    {"('hello').find()", true},
    // match
    {"string.match('  trim me  ', '^%s*(.-)%s*$')", false},
    {"string.match('key = value', '(%w+)%s*=%s*(%w+)')", false},
    {"string.match('2027-01-01', '(%d+)-(%d+)-(%d+)')", false},
    {"string.match('hello', '()ll()')", false},
    {"string.match('hello', '')", false},
    {"string.match('hello', '', 3)", false},
    {"string.match('hello', '^l', 3)", false},
    {"string.match('hello', '^h', -5)", false},
    {"string.match('hello', '.$', -2)", false},
    {"string.match('hello', '(l)(l)', 10)", false},
    {"string.match('[[x]]', '%[(%b[])%]')", false},
    {"string.match('f(a(b)c)', '%b()')", false},
    {"string.match('f(a(b)c', '%b()')", false},
    {"string.match('THE (quick) fox', '%f[%a]%a+', 5)", false},
    {"string.match('hello', '%f[%l]')", false},
    {"string.match('hello', '%f[%z]')", false},
    {"string.match('hello', '%f[^%l]')", false},
    {"string.match('a', '%ba')", true},
    {"string.match('a', '%b')", true},
    {"string.match('aXb', '%f')", true},
    {"string.match('aXb', '%fX')", true},
    {"string.match('aXb', '%f[X')", true},
    {"string.match('abc', '(a')", true},
    {"string.match('abc', 'a)')", true},
    {"string.match('abc', '%1')", true},
    {"string.match('abc', '(a)%2')", true},
    {"string.match('abc', '(a%1)')", true},
    {"string.match('abc', '%0')", true},
    {"string.match('abc', 'abc%')", true},
    {"string.match('abc', '[abc')", true},
    {"string.match('abc', '[^')", true},
    {"string.match('abc', '[a-')", true},
    {"string.match('abc', '[%')", true},
    {"string.match('aa', '()%1')", false},
    {"string.match('abab', '(a)(b)%1%2')", false},
    {"string.match('aaaa', '(a)(a)(a)(a)')", false},
    {"string.match(string.rep('a', 32), string.rep('(a)', 32))", false},
    {"string.match(string.rep('a', 33), string.rep('(a)', 33))", true},
    {"string.match(string.rep('a', 40), string.rep('()', 40))", true},
    {"select('#', string.match(string.rep('a', 32), string.rep('()', 32)))", false},
    {"string.match(string.rep('a', 199), string.rep('a?', 199))", false},
    {"string.match(string.rep('a', 150), string.rep('a', 150))", false},
    // gmatch: iteration, captures, empty matches, '^' not an anchor
    {"iterate(string.gmatch('one two  three', '%a+'))", false},
    {"iterate(string.gmatch('k1=v1, k2=v2', '(%w+)=(%w+)'))", false},
    {"iterate(string.gmatch('abc', ''))", false},
    {"iterate(string.gmatch('abc', 'x*'))", false},
    {"iterate(string.gmatch('aba', 'a*'))", false},
    {"iterate(string.gmatch('abc', '()'))", false},
    {"iterate(string.gmatch('^a^a', '^a'))", false},
    {"iterate(string.gmatch('aaa', '^a'))", false},
    {"iterate(string.gmatch('a,b,,c', '([^,]*)'))", false},
    {"iterate(string.gmatch('(a)(b)', '%b()'))", false},
    {"iterate(string.gmatch('THE quick', '%f[%w]%w+'))", false},
    {"iterate(string.gmatch('abc', '(a'))", true},
    {"iterate(string.gmatch('abc', '['))", true},
    {"iterate(string.gmatch('', '.'))", false},
    {"iterate(string.gmatch(123, '%d'))", false},
    {"string.gmatch(nil, 'x')", true},
    {"string.gmatch('x')", true},
    {"string.gfind and iterate(string.gfind('a b', '%a'))", false},
    {"string.gfind == string.gmatch", false},
    // gsub: string replacements
    {"string.gsub('hello world', 'o', '0')", false},
    {"string.gsub('hello world', '(o)', '[%1]')", false},
    {"string.gsub('hello world', 'o', '[%0]')", false},
    {"string.gsub('hello world', 'o', '%%')", false},
    {"string.gsub('hello world', 'o', '%x')", false},
    {"string.gsub('hello world', 'o', '%')", false},
    {"string.gsub('hello world', 'o', 'a%')", false},
    {"string.gsub('hello world', 'o', '%1')", false},
    {"string.gsub('hello world', 'o', '%2')", true},
    {"string.gsub('hello world', '(o)', '%2')", true},
    {"string.gsub('hello world', '()o', '%1')", false},
    {"string.gsub('hello', '', '-')", false},
    {"string.gsub('hello', 'x*', '-')", false},
    {"string.gsub('hello', '^', '>')", false},
    {"string.gsub('hello', '$', '<')", false},
    {"string.gsub('hello', '^h', '')", false},
    {"string.gsub('hello', '^l', '')", false},
    {"string.gsub('', '', 'x')", false},
    {"string.gsub('', 'a*', 'x')", false},
    {"string.gsub('abc', '%w', 5)", false},
    {"string.gsub('abc', '%w', 1.5)", false},
    {"string.gsub(123, 2, 9)", false},
    // gsub: max n
    {"string.gsub('aaaa', 'a', 'b', 2)", false},
    {"string.gsub('aaaa', 'a', 'b', 0)", false},
    {"string.gsub('aaaa', 'a', 'b', -1)", false},
    {"string.gsub('aaaa', 'a', 'b', 2.9)", false},
    {"string.gsub('aaaa', 'a', 'b', '3')", false},
    {"string.gsub('aaaa', 'a', 'b', 'x')", true},
    {"string.gsub('aaaa', '', '-', 3)", false},
    {"string.gsub('aaaa', 'a', 'b', nil)", false},
    // gsub: tables
    {"string.gsub('$a and $b', '%$(%w+)', {a = 'one', b = 2})", false},
    {"string.gsub('$a and $b', '%$(%w+)', {a = 'one'})", false},
    {"string.gsub('$a and $b', '%$(%w+)', {a = false})", false},
    {"string.gsub('$a and $b', '%$%w+', {['$a'] = 'x'})", false},
    {"string.gsub('abc', '()', {[1] = 'one', [3] = 'three'})", false},
    {"string.gsub('$a', '%$(%w+)', {a = {}})", true},
    {"string.gsub('$a', '%$(%w+)', {a = true})", true},
    {"string.gsub('$a', '%$(%w+)', setmetatable({}, {__index = function(t, k) return k:upper() end}))",
     false},
    {"string.gsub('$a', '(%$)(%w+)', {})", false},
    // gsub: functions
    {"string.gsub('hello world', '%w+', string.upper)", false},
    {"string.gsub('hello world', '(%w)(%w*)', function(a, b) return a:upper() .. b end)", false},
    {"string.gsub('hello world', '%w+', function() end)", false},
    {"string.gsub('hello world', '%w+', function() return false end)", false},
    {"string.gsub('hello world', '%w+', function(w) return #w end)", false},
    {"string.gsub('hello world', '%w+', function() return {} end)", true},
    {"string.gsub('hello world', '%w+', function() return true end)", true},
    {"string.gsub('hello world', '%w+', function() return print end)", true},
    {"string.gsub('hello', '()l()', function(a, b) return a .. ':' .. b end)", false},
    {"string.gsub('hello', '', function(...) return select('#', ...) end)", false},
    {"string.gsub('abc', '%w', function(c) return (string.gsub(c, '.', '%0%0')) end)", false},
    {"string.gsub('abc', '%w', function(c) error('boom ' .. c) end)", true},
    {"string.gsub('abc', '(', function() end)", true},
    // gsub: argument errors
    {"string.gsub('abc', 'b')", true},
    {"string.gsub('abc', 'b', true)", true},
    {"string.gsub('abc', 'b', nil)", true},
    {"string.gsub('abc', nil, 'x')", true},
    {"string.gsub(nil, 'b', 'x')", true},
    {"string.gsub('abc', 'b', nil, 'x')", true},
    {"string.gsub('abc', '%', 'x')", true},
    {"string.gsub('abc', '[', 'x')", true},
};

TEST(PatternMatchTest, MatchesLuaOnEachRow) {
    State reference(false), host(true);
    for (const Row& row : kRows) {
        // The reference decides what is right, even where the outcome may surprise:
        // string.find('hello', '', 10) succeeds, because Lua 5.1 moves a start past the end back
        // to the end and so returns 6 and 5.
        const std::string expected = reference.run(row.call);
        // This checks the table against the reference, and the next line checks the host. Neither
        // stops the loop, so one run reports all the rows that differ.
        EXPECT_EQ(isError(expected), row.fails) << row.call << ": " << expected;
        EXPECT_EQ(host.run(row.call), expected) << row.call;
    }
}

// The messages as 5.1 words them, each checked on the host alone so that a row above that fails
// for another reason cannot hide one.
TEST(PatternMatchTest, SaysEachErrorAsLuaDoes) {
    State host(true);
    // Some cases depend on the order of checks. In '%1%2' the first item is valid, being the whole
    // match when there are no captures, and the second raises. Of the 33 opening parentheses, 32
    // fit and the last one raises before the end of the pattern could be reported as an unfinished
    // capture.
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"string.find('a', 'a%')", "malformed pattern (ends with '%')"},
        {"string.find('a', '[a')", "malformed pattern (missing ']')"},
        {"string.find('a', '%1')", "invalid capture index"},
        {"string.gsub('a', 'a', '%1%2')", "invalid capture index"},
        {"string.match('a', 'a)')", "invalid pattern capture"},
        {"string.match('a', '(a')", "unfinished capture"},
        {"string.find('a', string.rep('(', 33))", "too many captures"},
        {"string.find('a', '%fa')", "missing '[' after '%f' in pattern"},
        {"string.find('a', '%b')", "unbalanced pattern"},
        {"string.gsub('a', 'a', {a = {}})", "invalid replacement value (a table)"},
        {"string.gsub('a', 'a', function() return true end)", "invalid replacement value (a boolean)"},
        {"string.gsub('a', 'a', true)", "bad argument #3 to 'gsub' (string/function/table expected)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(host.run(c.call)), c.message) << c.call;
}

// A pattern nesting past the depth is refused, whatever the subject; at the depth it runs as Lua's.
TEST(PatternMatchTest, RefusesPatternsDeeperThanTheDepth) {
    State reference(false), host(true);
    const int depth = luaKiv::pattern::kMaxMatchDepth;
    // One item fewer than the depth is the longest such pattern that must still run, the end of
    // the pattern taking the last level. Building it from the constant makes this row follow a
    // change of the limit.
    const std::string within =
        "string.match(string.rep('a', 400), string.rep('a?', " + std::to_string(depth - 1) + "))";
    EXPECT_EQ(host.run(within), reference.run(within));
    // These counts are fixed numbers, unlike the row above. 199 optional items run in kRows and
    // 200 are refused here, so a different kMaxMatchDepth means changing both. In the gsub row the
    // 190 'a?' would fit alone, and the 20 captures before them take the nesting past the limit.
    const char* deep[] = {
        "string.match(string.rep('a', 400), string.rep('a?', 200))",
        "string.find(string.rep('a', 300000), string.rep('a?', 150000))",
        "string.find(string.rep('a', 300000), string.rep('a*', 150000) .. 'b')",
        "string.gsub(string.rep('a', 1000), string.rep('(a)', 20) .. string.rep('a?', 190), '')",
        "iterate(string.gmatch(string.rep('ab', 300), string.rep('.-', 300)))"};
    for (const char* call : deep)
        EXPECT_EQ(messageOf(host.run(call)), "pattern too complex") << call;
    // A long pattern that does not nest has no such limit.
    const char* flat = "string.find(string.rep('a', 300000), string.rep('a', 150000))";
    // The expected text is written out in full instead of being taken from a reference state:
    // "ok", then each returned value as its type and value. The match starts at the first byte, so
    // its end equals the pattern's length, 150000.
    EXPECT_EQ(host.run(flat), "ok number:1,number:150000");
}

// Backtracking that would run for minutes ends at the budget, in bounded processor time.
TEST(PatternMatchTest, EndsBacktrackingAtTheStepBudget) {
    State host(true);
    const std::string message = "pattern too costly (more than " +
                                std::to_string(luaKiv::pattern::kMatchStepBudget) + " matching steps)";
    // No subject holds a 'b', so the matcher must try each way of sharing the letters among the
    // repeated items before it can give up. From the first start alone, eight items over 40
    // letters can be laid out in 377,348,994 ways, and ten in over ten billion.
    const char* costly[] = {"string.find(string.rep('a', 40), string.rep('a-', 8) .. 'b')",
                            "string.find(string.rep('a', 40), string.rep('a-', 10) .. 'b')",
                            "string.match(string.rep('a', 40), string.rep('a*', 10) .. 'b')",
                            "string.gsub(string.rep('a', 40), string.rep('a-', 10) .. 'b', '')",
                            "iterate(string.gmatch(string.rep('a', 40), string.rep('a-', 10) .. 'b'))"};
    for (const char* call : costly) {
        // Time is taken on this thread's own clock, so other work on a busy machine does not count
        // towards the bound.
        const double start = test::threadSeconds();
        EXPECT_EQ(messageOf(host.run(call)), message) << call;
        // About 0.1 s optimised; the sanitizers' build is slower, the reference takes minutes.
        EXPECT_LT(test::threadSeconds() - start, 10.0) << call;
    }
    // The budget holds for one call: a script's next call starts afresh.
    EXPECT_EQ(host.run("string.find(string.rep('a', 40), string.rep('a-', 3) .. 'b')"), "ok nil:nil");
}

// Each call has its own budget, a gmatch each round of its iterator; work within it is not refused.
TEST(PatternMatchTest, CountsTheBudgetPerCall) {
    // With a budget of 1000, the 600 letters need about 1200 steps and are refused, while 200
    // letters need about 400 and pass.
    State reference(false), small(true, 1000);
    // Two steps a byte: 600 bytes pass the budget in one call, 200 do not, nor 32 rounds of 4 bytes.
    EXPECT_EQ(messageOf(small.run("(string.gsub(string.rep('a', 600), 'a', ''))")),
              "pattern too costly (more than 1000 matching steps)");
    for (const char* within : {"string.gsub(string.rep('a', 200), 'a', '')",
                               "iterate(string.gmatch(string.rep('a b ', 32), '%a+'))"}) {
        const std::string expected = reference.run(within);
        // The reference must succeed here, otherwise two equal errors would look like work done
        // within the budget.
        EXPECT_FALSE(isError(expected)) << within;
        EXPECT_EQ(small.run(within), expected) << within;
    }
    // The program's sizes: a megabyte of text with its common patterns stays within the real budget.
    State host(true);
    // 1 << 20 is 1,048,576 spaces, so "key" begins at 1,048,577 and the 11 characters of the text
    // end at 1,048,587, the two positions expected from find below.
    host.setGlobal("S", std::string(1 << 20, ' ') + "key = value");
    // select drops the replaced text and keeps the count. The three replacements are the long run
    // of spaces at the front and the single spaces on either side of the equals sign.
    EXPECT_EQ(host.run("select(2, string.gsub(S, '%s+', ' '))"), "ok number:3");
    EXPECT_EQ(host.run("string.match(S, '^%s*(.-)%s*$')"), "ok \"key = value\"");
    EXPECT_EQ(host.run("string.find(S, '(%w+)%s*=%s*(%w+)')"),
              "ok number:1048577,number:1048587,\"key\",\"value\"");
}

class PatternMatchStateTest : public test::LuaFixture {
protected:
    void TearDown() override {
        LuaFixture::TearDown();
        callClock::setClock(nullptr);
    }
};

std::atomic<int64_t> gClockNow{0};
int64_t tenthOfTheBoundALook() {
    // fetch_add returns the value before the addition, so successive looks read 0, then one tenth
    // of the bound, then two tenths. Ten looks after a first one, the clock has moved by the full
    // bound, however fast the machine is.
    return gClockNow.fetch_add(callClock::kBoundNanoseconds / 10);
}
// Time that does not move cannot use up the bound, so large work under this clock is judged by its
// result and not by the speed of the machine.
int64_t standingClock() {
    return 0;
}

// Collects every C function reachable from the globals and the registry.
void collectFunctions(lua_State* L, int index, std::set<const void*>& seen, std::set<lua_CFunction>& out) {
    // The loop below pushes keys and values, so a relative index such as -1 would soon name
    // another slot. lua_absindex fixes it first and leaves the pseudo-indices of the globals and
    // the registry as they are.
    index = lua_absindex(L, index);
    if (lua_iscfunction(L, index)) {
        out.insert(lua_tocfunction(L, index));
        return;
    }
    // Tables can contain themselves, as _G does through its field _G, so a table whose address is
    // already in seen ends the descent. Without this the recursion would not finish.
    if (!lua_istable(L, index) || !seen.insert(lua_topointer(L, index)).second) return;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        collectFunctions(L, -1, seen, out);
        // Only the value is popped, because lua_next needs the key left on the stack to find the
        // next entry.
        lua_pop(L, 1);
    }
    // lua_getmetatable pushes nothing when there is no metatable, so the pop belongs inside the
    // branch.
    if (lua_getmetatable(L, index)) {
        collectFunctions(L, -1, seen, out);
        lua_pop(L, 1);
    }
}

// The program's state offers the host's functions, as the string table's entries and as methods,
// and no path in it leads to Lua's own matcher.
TEST_F(PatternMatchStateTest, ProgramStateHasOnlyTheHostMatcher) {
    createState();
    lua_State* L = luaKiv::getLuaState();
    // A separate plain state supplies the addresses of Lua's own functions. They are C functions
    // of this process, so the same addresses would turn up in the program's state, and they stay
    // valid after the plain state is closed.
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    std::set<lua_CFunction> lua51;
    lua_getglobal(plain, "string");
    for (const char* name : {"find", "match", "gmatch", "gsub", "gfind"}) {
        lua_getfield(plain, -1, name);
        // gfind may be missing, which leaves nil here and is passed over.
        if (lua_iscfunction(plain, -1)) lua51.insert(lua_tocfunction(plain, -1));
        lua_pop(plain, 1);
    }
    lua_close(plain);
    // At least four and not five, because gfind may be absent or be the same function as gmatch,
    // which the set holds once.
    ASSERT_GE(lua51.size(), 4u);

    // The walks share one seen set, so a table reached from both the globals and the registry is
    // searched once.
    std::set<const void*> seen;
    std::set<lua_CFunction> reachable;
    collectFunctions(L, LUA_GLOBALSINDEX, seen, reachable);
    collectFunctions(L, LUA_REGISTRYINDEX, seen, reachable);
    lua_pushliteral(L, "");
    collectFunctions(L, -1, seen, reachable);
    // Strings share one metatable, which is where a call such as ('x'):find looks up its method.
    // It is fetched from a string because it need not be reachable from the globals.
    lua_getmetatable(L, -1);
    collectFunctions(L, -1, seen, reachable);
    lua_pop(L, 2);
    // The checks below pass trivially on an empty set, so the walk must first prove that it found
    // a fair number of functions.
    EXPECT_GT(reachable.size(), 50u);
    for (lua_CFunction f : lua51)
        EXPECT_EQ(reachable.count(f), 0u) << "Lua's own matcher is reachable";

    // The program's matcher has no step budget: a script's costly pattern ends at its call's time
    // bound (here on a clock that moves on a tenth of the bound at each look), through a method
    // call too; work Lua finishes within the bound gives Lua's results.
    callClock::setClock(&tenthOfTheBoundALook);
    EXPECT_FALSE(run("local s = string.rep('a', 40) s:find(string.rep('a-', 10) .. 'b')"));
    EXPECT_NE(mLastError.find(callClock::endedMessage()), std::string::npos) << mLastError;
    callClock::setClock(&standingClock);
    State reference(false);
    // These chunks run first because the line that sets Result calls a Lua function named run in
    // this state. They also give its results the same form as the reference's, so the two strings
    // can be compared.
    ASSERT_TRUE(run(test::kRowShowing) && run(test::kRowRun)) << mLastError;
    // The first piece of work returns the count, the length and a comparison instead of the ten
    // million letters themselves, which keeps the strings compared short. The second trims
    // 3,500,000 spaces from either side of the text.
    for (const char* work : {"(function() local r, n = ('a'):rep(1e7):gsub('a', 'b') "
                             "return n, #r, r == ('b'):rep(1e7) end)()",
                             "(function() local s = (' '):rep(35e5) .. 'key = value' .. (' '):rep(35e5) "
                             "return s:match('^%s*(.-)%s*$') end)()"}) {
        // The long brackets let the work keep its quotes and percent signs unescaped, provided
        // that its text contains no pair of closing square brackets.
        ASSERT_TRUE(run(std::string("Result = run([[") + work + "]])")) << mLastError;
        EXPECT_EQ(eval("Result"), reference.run(work)) << work;
    }
    callClock::setClock(nullptr);
    // The depth limit applies in the program's state too, even though no number of steps is
    // counted there.
    EXPECT_FALSE(run("string.find(string.rep('a', 300000), string.rep('a?', 150000))"));
    EXPECT_NE(mLastError.find("pattern too complex"), std::string::npos) << mLastError;
    EXPECT_EQ(eval("select(2, ('a b c'):gsub('%a', '%0%0'))"), "3");
}

} // namespace
