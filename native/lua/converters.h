// Typed converters: every value that crosses between native code and Lua goes through fromLua
// (read a native type from a stack slot) and toLua (push a native value, returns the count).
// A converter never raises a Lua error: a value of the wrong type is logged as a warning with
// the script call stack and converted as far as Lua allows (0, null, false).
#pragma once

#include "native/lua/lua_aux.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace luaKiv {

// A Lua value kept in the registry; ref -1 refers to nothing. Each fromLua<LuaRef> makes a new
// reference (a slot of its own, also for a value referenced before); its owner gives it back with
// unref. A reference belongs to the state that made it (its generation): once that state is
// closed it pushes nil and unref frees nothing, so it never reaches a slot of a later state.
struct LuaRef {
    int32_t ref = -1;
    uint32_t generation = 0; // the state's, see luaKiv::getStateGeneration
    bool isValid() const { return ref > 0; }
    bool operator==(const LuaRef&) const = default;
};
bool isCurrent(const LuaRef& ref); // valid and made by the state that exists now
void unref(LuaRef& ref);           // frees the registry slot; the reference refers to nothing afterwards
void resetReferences();            // forgets every reference (the state is being closed)
int getReferenceCount();           // references currently held

// Specialised per type: static T get(lua_State*, int index).
template <class T, class Enable = void> struct FromLua;
// A type with a converter of its own names the kind scripts see (as the script interface manifest
// writes it), beside that converter:
//   template <> struct luaKiv::LuaKind<Number> { static constexpr const char* kKind = "n"; };
template <class T> struct LuaKind;

template <class T> inline T fromLua(lua_State* L, int8_t index) {
    return FromLua<T>::get(L, index);
}

// Logs "function must return a <typeWord>, actual return type is [<type>]" and the traceback.
void warnType(lua_State* L, int index, const char* typeWord);

// Truncation toward zero that saturates instead of overflowing (NaN reads 0).
int64_t truncateToInt64(double value);
uint64_t truncateToUInt64(double value);
int32_t truncateToInt32(double value);

// The number at the index as lua_tonumber reads it (0 for what is not a number, which is warned
// about with the type word). Inline: every numeric argument of a binding is read through it.
inline double readNumber(lua_State* L, int index, const char* typeWord) {
    const lua_Number value = lua_tonumber(L, index);
    // Only a 0 may stand for a value that is not a number: the type is asked then alone.
    if (value == 0 && !lua_isnumber(L, index)) warnType(L, index, typeWord);
    return value;
}

// clang-format off
template <> struct FromLua<short> { static short get(lua_State* L, int i) { return short(truncateToInt32(readNumber(L, i, "short"))); } };
template <> struct FromLua<unsigned short> { static unsigned short get(lua_State* L, int i) { return (unsigned short)(truncateToInt64(readNumber(L, i, "ushort"))); } };
template <> struct FromLua<int> { static int get(lua_State* L, int i) { return truncateToInt32(readNumber(L, i, "int")); } };
template <> struct FromLua<unsigned int> { static unsigned int get(lua_State* L, int i) { return (unsigned int)(truncateToInt64(readNumber(L, i, "uint"))); } };
template <> struct FromLua<int64_t> { static int64_t get(lua_State* L, int i) { return truncateToInt64(readNumber(L, i, "int64_t")); } };
template <> struct FromLua<uint64_t> { static uint64_t get(lua_State* L, int i) { return truncateToUInt64(readNumber(L, i, "uint64_t")); } };
template <> struct FromLua<float> { static float get(lua_State* L, int i) { return float(readNumber(L, i, "float")); } };
template <> struct FromLua<double> { static double get(lua_State* L, int i) { return readNumber(L, i, "double"); } };
// clang-format on
template <> struct FromLua<bool> { static bool get(lua_State* L, int index); };
template <> struct FromLua<const char*> { static const char* get(lua_State* L, int index); };
template <> struct FromLua<char*> {
    static char* get(lua_State* L, int index) {
        return const_cast<char*>(FromLua<const char*>::get(L, index));
    }
};
// A copy of the text, for native callers whose result must outlive the Lua stack slot.
template <> struct FromLua<std::string> {
    static std::string get(lua_State* L, int index) {
        const char* text = FromLua<const char*>::get(L, index);
        return text ? std::string(text) : std::string();
    }
};
template <> struct FromLua<glm::vec2> { static glm::vec2 get(lua_State* L, int index); };
template <> struct FromLua<LuaRef> { static LuaRef get(lua_State* L, int index); };
// The values an enumeration takes from scripts, declared once per enumeration with
// KIV_LUA_ENUM_RANGE(E, first, last) before any binding reads it.
template <class E> struct LuaEnumRange;
template <class E>
concept RangedEnum = requires {
    LuaEnumRange<E>::kFirst;
};
// A number truncated toward zero; a value outside [first, last] is refused with a warning and read
// as 0, or as first when 0 is outside too.
int readEnum(lua_State* L, int index, int first, int last);
// The value when it lies in [first, last]; else the same refusal.
int checkEnumRange(lua_State* L, int value, int first, int last);
// Enumerations cross as numbers.
template <class E> struct FromLua<E, std::enable_if_t<std::is_enum_v<E>>> {
    static E get(lua_State* L, int index) {
        static_assert(RangedEnum<E>, "declare the enumeration's range with KIV_LUA_ENUM_RANGE");
        return E(readEnum(L, index, LuaEnumRange<E>::kFirst, LuaEnumRange<E>::kLast));
    }
};

// Specialised per type: static int push(lua_State*, const T&), returning the count pushed.
// Looked up when a template is instantiated, so later headers add types of their own.
template <class T, class Enable = void> struct ToLua;

template <class T> inline int toLua(lua_State* L, const T& value) {
    return ToLua<std::decay_t<T>>::push(L, value);
}

template <> struct ToLua<bool> {
    static int push(lua_State* L, bool value) {
        lua_pushboolean(L, value);
        return 1;
    }
};
// Signed types sign-extended, unsigned ones zero-extended; 64-bit values beyond 2^53 lose precision.
template <class T> struct ToLua<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static int push(lua_State* L, T value) {
        lua_pushnumber(L, lua_Number(value));
        return 1;
    }
};
template <class E> struct ToLua<E, std::enable_if_t<std::is_enum_v<E>>> {
    static int push(lua_State* L, E value) {
        lua_pushnumber(L, lua_Number(int(value)));
        return 1;
    }
};
template <> struct ToLua<const char*> {
    static int push(lua_State* L, const char* text); // nil for null
};
template <> struct ToLua<char*> {
    static int push(lua_State* L, const char* text) { return ToLua<const char*>::push(L, text); }
};
template <> struct ToLua<std::string> {
    static int push(lua_State* L, const std::string& text) {
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    }
};
template <> struct ToLua<std::string_view> {
    static int push(lua_State* L, std::string_view bytes) {
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    }
};
template <> struct ToLua<LuaRef> {
    static int push(lua_State* L, LuaRef ref); // the referenced value, nil for none
};
template <> struct ToLua<glm::vec2> {
    static int push(lua_State* L, const glm::vec2& v); // the script global Vec2 called with x and y
};

// An unsigned script value that native code keeps as an int, named in a row's Lua signature: an
// argument is read with the unsigned rule and reaches native code saturated at INT32_MAX; a native
// result is pushed clamped to 0 .. UINT32_MAX, so a negative one reads 0.
struct Unsigned {
    uint32_t value = 0;
    Unsigned() = default;
    explicit Unsigned(int64_t native) : value(uint32_t(std::clamp<int64_t>(native, 0, UINT32_MAX))) {}
    explicit operator int() const { return int(std::min<uint32_t>(value, INT32_MAX)); }
};
template <> struct FromLua<Unsigned> {
    static Unsigned get(lua_State* L, int index) {
        return Unsigned(int64_t(FromLua<unsigned int>::get(L, index)));
    }
};
template <> struct ToLua<Unsigned> {
    static int push(lua_State* L, Unsigned value) { return ToLua<uint32_t>::push(L, value.value); }
};
template <> struct LuaKind<Unsigned> { static constexpr const char* kKind = "u"; };

} // namespace luaKiv

// Global scope, beside the bindings that read the enumeration.
#define KIV_LUA_ENUM_RANGE(E, first, last)                                                                   \
    template <> struct luaKiv::LuaEnumRange<E> {                                                             \
        static constexpr int kFirst = int(first);                                                            \
        static constexpr int kLast = int(last);                                                              \
        static_assert(kFirst <= kLast);                                                                      \
    }
