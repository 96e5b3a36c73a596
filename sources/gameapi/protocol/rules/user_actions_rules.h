// Player actions: building a StarBaseUserAction from typed parameters, reading an argument
// back as a typed parameter, the action's time and the running number of the action stream.
#pragma once

#include "native/tools/uni_param.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace game_logic::user_actions {
class StarBaseUserAction;
class StarBaseUserActionArg;
} // namespace game_logic::user_actions

namespace gameAPI {

// The engine's typed parameter that carries one action argument.
typedef UniParam<40> ActionUniParam;

constexpr uint32_t kActionParamNameMax = 31; // characters of a parameter name
constexpr uint32_t kActionParamTextMax = 39; // bytes of a text parameter

// One argument to write: a name and a typed value. Texts, names and data are views that must
// outlive the call that writes them.
struct ActionParam {
    enum Kind : uint8_t { apInt, apFloat, apDouble, apBool, apText, apData, apWText, numActionParamKinds };

    std::string_view name;
    Kind kind = apInt;
    int32_t intValue = 0;
    double realValue = 0; // apFloat and apDouble
    bool boolValue = false;
    std::string_view bytes; // apText, apData and apWText (UTF-16LE units)

    static ActionParam ofInt(std::string_view name, int32_t value);
    static ActionParam ofFloat(std::string_view name, float value);
    static ActionParam ofDouble(std::string_view name, double value);
    static ActionParam ofBool(std::string_view name, bool value);
    static ActionParam ofText(std::string_view name, std::string_view text);
    static ActionParam ofData(std::string_view name, std::string_view data);
    // Wide text as its UTF-16LE bytes (two per unit, no terminator); it travels as raw bytes only.
    static ActionParam ofWText(std::string_view name, std::string_view utf16le);
    // The same argument from an engine parameter (a text views the parameter's bytes). Empty for
    // a type without protocol form and for a text the parameter refused when it was made.
    static std::optional<ActionParam> fromUniParam(const ActionUniParam& param);
};

// Appends one argument to action: its name, the typed field and the raw value bytes (binary data
// and wide text only in the raw bytes). Refuses, logging why, a missing or over-long name, a text
// longer than kActionParamTextMax and wide text of an odd byte count; the action is then left
// without the argument.
bool appendActionArg(game_logic::user_actions::StarBaseUserAction* action, const ActionParam& param);
// Clears action and fills it whole. On any refused argument the action is cleared again and the
// result is false: an action never goes out with an argument missing or emptied.
bool buildAction(game_logic::user_actions::StarBaseUserAction* action, std::string_view name, uint32_t time,
                 uint32_t uid, std::span<const ActionParam> params);
// buildAction followed by serialisation into out (cleared first); false when either fails.
bool buildActionBytes(std::string* out, std::string_view name, uint32_t time, uint32_t uid,
                      std::span<const ActionParam> params);

// Arguments readActionArg refused, counted instead of logged one by one, so a reader of a list
// tells of them once.
struct ActionArgRefusals {
    int names = 0;              // names that do not fit kActionParamNameMax
    int texts = 0;              // texts longer than kActionParamTextMax
    SimpleString<32> firstName; // the first refused argument's name, cut
    int count() const { return names + texts; }
};

// Reads an argument as the engine's typed parameter: the first present of the integer, float,
// boolean and text values decides. Empty when it holds none of them, or when its name does not
// fit kActionParamNameMax (refused, logged). A text longer than kActionParamTextMax is logged and
// read as an empty text. With refusals, both refusals are counted there, not logged, and an
// argument of a text too long is empty too.
std::optional<ActionUniParam> readActionArg(const game_logic::user_actions::StarBaseUserActionArg& arg,
                                            ActionArgRefusals* refusals = nullptr);

// The time an action carries: the sender's time when it is above 0, else the current server
// time; both are signed so a past or unset time is never wrapped, and the result is clamped to
// the wire's unsigned 32-bit range.
uint32_t actionTime(int64_t senderTime, int64_t serverNow);

// The running number of the actions of one star base: each action takes the current value and
// the counter then grows by one; it never goes back.
class ActionCounter {
public:
    void start(uint32_t first) { mNext = first; }
    uint32_t take() { return mNext++; }
    uint32_t peek() const { return mNext; }

private:
    uint32_t mNext = 0;
};

} // namespace gameAPI
