// The binding layer: how a native class is seen from Lua. A class is declared once with
// KIV_LUA_CLASS (in a header, global scope, after its bound bases) and registered with
// KIV_LUA_REGISTER_CLASS (in its .cpp); then each method, class function, global function or
// enumeration table is one line:
//
//   KIV_LUA_CLASS(Academy, "Academy", Building);                  // Academy* is also a Building*
//   KIV_LUA_METHOD(Sprite, setAlpha, &Sprite::setAlpha);          // self from argument 1
//   KIV_LUA_METHOD_OR(Sprite, getName, &Sprite::getName, nil);    // nil on the class table
//   KIV_LUA_METHOD_AS(Hero, upgrade, &upgradeHero, void(int));    // Lua types differ: int for an
//                                                                 // enum, no result, Const<0> ...
//   KIV_LUA_CLASS_FUNCTION(Sprite, create, &createSprite);        // class table as argument 1
//   KIV_LUA_FUNCTION(file_isExists, &fileIsExists);               // a global function
//   KIV_LUA_METHOD_IN_BATTLE(Wall, setHealth, &Wall::setHealth, refused); // a class a battle
//                                                                 // holds (BattleRows): each row
//                                                                 // says what it does in one, as
//                                                                 // does a row taking its object
//
// The wrapper is generated from the function's signature (or the row's Lua signature): it checks
// self (exact class; the class table is refused unless the row says nil or noop), reads the
// arguments with fromLua from the last to the first, calls, and pushes the result with toLua.
// Arguments must be trivially destructible, since a Lua error may longjmp past them. Object
// arguments accept the declared class and the classes declared as derived from it. Pointer
// objects are reached through checked handles (object_handles.h): a userdata whose object was
// detached resolves to null, and the call is refused with a warning.
#pragma once

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/core/call_gate.h"
#include "native/lua/call_clock.h"
#include "native/lua/converters.h"
#include "native/lua/luakiv.h"
#include "native/lua/registrator.h"
#include "native/lua/traceback.h"

#include <algorithm>
#include <array>
#include <concepts>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace luaKiv {

// What the binding knows of one bound class.
struct ClassInfo {
    const char* name;          // the Lua class name, also its global
    const char* metatableName; // "luaL_" + name
    const void* metatable;     // the class table of the current state
    // Gives the object (of this class) as the target class, which is this class or a declared base;
    // false when it is neither. Casts go through static_cast, so multiple inheritance is safe.
    bool (*cast)(void* object, const ClassInfo* target, void** result);
};

// The payload of every userdata of a bound class. Standard layout with the class first, so the
// class of an unknown userdata can be read by copying bytes before anything else is trusted.
struct LuaPtrContainer {
    static constexpr uint64_t kNeverResolved = UINT64_MAX;

    const ClassInfo* type = nullptr;
    mutable void* object = nullptr;                  // of the class `type` names
    ObjectHandle handle;                             // set for pointer objects; checked on every use
    void (*destroyCopy)(LuaPtrContainer*) = nullptr; // value userdata until its copy is destroyed
    // Pointer objects: the detach count (getDetachCount) when the handle last resolved to `object`.
    // While no object was detached since, the handle still resolves to it and the table is not asked.
    mutable uint64_t resolvedAt = kNeverResolved;

    // The object; for a pointer object, null once it was detached.
    void* get() const {
        if (!handle.isSet()) return object;
        const uint64_t detaches = getDetachCount();
        if (resolvedAt == detaches) {
#ifndef NDEBUG
            checkResolved(detaches);
#endif
            return object;
        }
        return resolveAgain(detaches);
    }
    // For a pointer object that the push found attached as `pointer`, `detaches` read before.
    void setResolved(void* pointer, uint64_t detaches) const {
        object = pointer;
        resolvedAt = detaches;
    }
    // Destroys a value userdata's copy; once only, however often "__gc" is called.
    void destroyValue() {
        if (void (*destroy)(LuaPtrContainer*) = destroyCopy) {
            destroyCopy = nullptr;
            destroy(this);
        }
    }

private:
    // Asks the table; a live object is kept with the count read before asking.
    void* resolveAgain(uint64_t detaches) const {
        void* resolved = resolveHandle(handle);
        if (resolved) setResolved(resolved, detaches);
        return resolved;
    }
#ifndef NDEBUG
    // Debug builds check the kept object against the table (a detach meanwhile moved the count).
    void checkResolved(uint64_t detaches) const {
        KIV_ASSERT_MSG(resolveHandle(handle) == object || getDetachCount() != detaches,
                       "a kept script object is its handle's");
    }
#endif
};
static_assert(std::is_standard_layout_v<LuaPtrContainer>);

// A value userdata: the container followed by a copy of the T, which object points at.
template <class T> struct LuaValueTypeContainer : LuaPtrContainer {
    LuaValueTypeContainer() { destroyCopy = &destroy; }
    // A collection may run under native code (any allocation of a bound call's warning, say) that
    // holds what the copy owns, such as an inventory copy's heroes: the copy's block goes with its
    // userdata, so under a call a value that owns anything moves out and is freed at the safe point.
    static void destroy(LuaPtrContainer* container) {
        T* copy = static_cast<T*>(container->object);
        container->object = nullptr;
        if constexpr (!std::is_trivially_destructible_v<T>) {
            if (getCallDepth() > 0)
                if (T* kept = new (std::nothrow) T(std::move(*copy)))
                    endLater([](void* value) { delete static_cast<T*>(value); }, kept);
            copy->~T();
        }
    }
};

constexpr int kMaxClassRegs = 256;

// The Lua kinds of a generated wrapper, as the script interface manifest writes them: one per
// argument after self, comma-separated ("i" integer or enumeration, "u" unsigned integer, "n"
// number, "b" boolean, "s" string, "v" position, "t" any value, "o:Class" object, "?" another
// type), "-" for none; the result likewise. Hand-written lua_CFunctions have none.
struct WrapperKinds {
    std::string args;
    std::string result;
    // The native function the wrapper calls, seen through the facades that forward to another:
    // wrappers of one target do the same to what scripts grow.
    const void* target = nullptr;
    bool classLevel = false; // a class-level function (its class table may stand for self)
};
using DescribeWrapper = void (*)(WrapperKinds* kinds);
void addWrapperKinds(lua_CFunction wrapper, DescribeWrapper describe);
bool findWrapperKinds(lua_CFunction wrapper, WrapperKinds* kinds); // false: not a generated wrapper

// Records which script globals and bound class functions the scripts call: the name of each
// ("name", "Class:method", "Class.function") is appended to the file at path, one line, at its
// first call. Takes effect for what is registered afterwards (set it before the script host
// starts); null or empty records nothing, and the functions are registered as they are.
void recordGlobalCalls(const char* path);

namespace detail {
template <auto Fn> struct FunctionIdentity { static constexpr char id = 0; };
} // namespace detail
// One address for each native function or member-function pointer.
template <auto Fn> const void* functionIdentity() {
    return &detail::FunctionIdentity<Fn>::id;
}
// A facade function that only forwards to another (on the current star base, say) names it, so
// that the wrappers of both have one target.
void addForwarding(const void* facade, const void* target);
const void* forwardedTarget(const void* function); // through every forwarding; itself for none
struct ForwardingRegistrar {
    ForwardingRegistrar(const void* facade, const void* target) { addForwarding(facade, target); }
};
// Registers Call as forwarding to Target during static initialisation, once Call names it.
template <auto Call, auto Target> struct Forwards {
    static inline const ForwardingRegistrar registrar{functionIdentity<Call>(), functionIdentity<Target>()};
};

// The method table of one class: always terminated by {null, null}; at most 255 entries.
struct LuaClassRegs {
    luaL_Reg regs[kMaxClassRegs];
    int numRegs;
    void add(luaL_Reg entry);
};

// Specialised for each bound class by KIV_LUA_CLASS.
template <class T> struct LuaClass;

// Why a bound class may keep a public destructor. A script may end any object it reaches, so a
// bound class keeps its destructor non-public with the call gate's deleter as friend, and the
// registrar refuses one that does not, unless its registration names one of these
// (KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR).
enum class PublicDestructor {
    none,
    value,            // copied into its userdata and freed by __gc
    refCounted,       // freed by its last release
    classFunctions,   // a tag of class functions: no object of it reaches a script
    memberOwned,      // held by its native owner (as a member or in a registry), freed with it or where no
                      // native code holds it
    reportsAndDefers, // its destructor reports a free under a call; its end defers or is refused
    endedByOwner,     // its owner ends it and frees it through the end-later list (pages)
    lent,             // lent to one script call by a holder that outlives the call
    heldByHandle,     // its native holders reach it through a checked handle only
};

template <class T>
concept BoundClass = requires {
    LuaClass<T>::kName;
};

// Every registered class, so that a class named by an unknown userdata is trusted only when it is one.
void addRegisteredClass(const ClassInfo* info);
bool isRegisteredClass(const ClassInfo* info);
// The container of the userdata at the index when the binding made it for a registered class and
// it still carries that class's metatable; else null.
LuaPtrContainer* toContainer(lua_State* L, int index);

// Warns that a method needing its object got none (the object is gone).
int refuseWithoutObject(lua_State* L, const char* metatable);
// Logs the userdata warnings of object arguments.
void warnNotUserdata(lua_State* L, int index, bool pointer);
void warnWrongClass(lua_State* L, int index, const char* metatable);

template <class T> inline const ClassInfo* classInfo() {
    return &LuaClass<T>::info;
}

// The userdata at the index when it is one of exactly the class's (metatable and payload); else null.
template <class T> inline LuaPtrContainer* testClass(lua_State* L, int index) {
    // Null for any other type but a light userdata, whose length reads 0.
    void* data = lua_touserdata(L, index);
    if (!data || lua_objlen(L, index) < sizeof(LuaPtrContainer)) return nullptr;
    const ClassInfo* claimed;
    memcpy(&claimed, data, sizeof claimed);
    if (claimed != classInfo<T>() || !lua_getmetatable(L, index)) return nullptr;
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    return metatable == claimed->metatable ? static_cast<LuaPtrContainer*>(data) : nullptr;
}

// Self of a class-level function: null for a table (the class table); anything else that is not a
// userdata of exactly the class raises the standard Lua argument error ("luaL_X expected, got ...").
template <class T> inline LuaPtrContainer* checkSelf(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) return nullptr;
    if (LuaPtrContainer* container = testClass<T>(L, 1)) return container;
    luaL_typerror(L, 1, LuaClass<T>::kMetatable);
    return nullptr;
}

// Self of an instance method: a userdata of exactly the class; the class table raises the same
// error ("calling 'm' on bad self (luaL_X expected, got table)").
template <class T> inline LuaPtrContainer* checkObjectSelf(lua_State* L) {
    if (LuaPtrContainer* container = testClass<T>(L, 1)) return container;
    luaL_typerror(L, 1, LuaClass<T>::kMetatable);
    return nullptr;
}

// The object of an argument container as a T: false when its class is neither T nor derived from it.
template <class T> inline bool castObject(const LuaPtrContainer* container, T** result) {
    void* object = nullptr;
    if (!container->type->cast(container->get(), classInfo<T>(), &object)) return false;
    *result = static_cast<T*>(object);
    return true;
}

// An ended object was pushed: logged with its class; a report in Debug builds (the getter that
// handed it out holds an object past its end).
void reportEndedPush(const char* className, const void* object);

// The handle a push gives an object: the one it was attached with. A class whose objects are
// attached only when scripts first get them declares `ObjectHandle attachForScripts(T*)`, found by
// argument-dependent lookup. An ended object gets an unset handle either way (nil for scripts).
template <class T> ObjectHandle handleForPush(T* object) {
    ObjectHandle handle;
    if constexpr (requires { attachForScripts(object); })
        handle = attachForScripts(object);
    else
        handle = findObjectHandle(object);
    if (!handle.isSet() && isObjectEnded(object)) reportEndedPush(LuaClass<T>::kName, object);
    return handle;
}

// Pointer objects: a new userdata per push, nil for null or for an object that scripts may not
// reach (not attached).
template <class T> struct ToLua<T*, std::enable_if_t<BoundClass<T>>> {
    static int push(lua_State* L, T* object) {
        // Read before the handle is looked up: a detach from then on moves it.
        const uint64_t detaches = getDetachCount();
        const ObjectHandle handle = object ? handleForPush(object) : ObjectHandle{};
        if (!handle.isSet()) {
            if (object && !isObjectEnded(object))
                KIV_LOG_ERROR("%s object %p is not attached to scripts\n", LuaClass<T>::kName, (void*)object);
            lua_pushnil(L);
            return 1;
        }
        auto* container = new (lua_newuserdata(L, sizeof(LuaPtrContainer))) LuaPtrContainer();
        container->type = classInfo<T>();
        container->handle = handle;
        // The handle was found for the object: it resolves to it until the next detach.
        container->setResolved(object, detaches);
        luaL_getmetatable(L, LuaClass<T>::kMetatable);
        lua_setmetatable(L, -2);
        return 1;
    }
};

template <class T> constexpr size_t valueOffset() {
    return (sizeof(LuaValueTypeContainer<T>) + alignof(T) - 1) / alignof(T) * alignof(T);
}

// Value classes: a new userdata holding a copy.
template <class T> struct ToLua<T, std::enable_if_t<BoundClass<T>>> {
    static int push(lua_State* L, const T& value) {
        static_assert(alignof(T) <= alignof(double), "userdata alignment");
        // What may raise comes before the copy: from it on nothing allocates, so the copy is the
        // userdata's and its __gc ends it.
        luaL_getmetatable(L, LuaClass<T>::kMetatable);
        char* block = static_cast<char*>(lua_newuserdata(L, valueOffset<T>() + sizeof(T)));
        auto* container = new (block) LuaValueTypeContainer<T>();
        container->type = classInfo<T>();
        container->object = new (block + valueOffset<T>()) T(value);
        lua_insert(L, -2);
        lua_setmetatable(L, -2);
        return 1;
    }
};

// Object arguments: nil gives null without a warning; a userdata of the class or of a class derived
// from it gives its object (null once detached); anything else gives null with a warning.
template <class T> struct FromLua<T*, std::enable_if_t<BoundClass<T>>> {
    static T* get(lua_State* L, int index) {
        if (lua_isnil(L, index)) return nullptr;
        if (lua_type(L, index) != LUA_TUSERDATA) {
            warnNotUserdata(L, index, true);
            return nullptr;
        }
        T* object = nullptr;
        const LuaPtrContainer* container = toContainer(L, index);
        if (!container || !castObject(container, &object)) {
            warnWrongClass(L, index, LuaClass<T>::kMetatable);
            return nullptr;
        }
        return object;
    }
};

// Value arguments: a copy; a default value after a warning when the argument is none.
template <class T> struct FromLua<T, std::enable_if_t<BoundClass<T>>> {
    static T get(lua_State* L, int index) {
        if (lua_type(L, index) != LUA_TUSERDATA) {
            warnNotUserdata(L, index, false);
            return T{};
        }
        T* value = nullptr;
        const LuaPtrContainer* container = toContainer(L, index);
        if (!container || !castObject(container, &value)) {
            warnWrongClass(L, index, LuaClass<T>::kMetatable);
            return T{};
        }
        return value ? *value : T{};
    }
};

// A native argument that a row fixes instead of reading it from Lua.
template <auto V> struct Const {};

// What an instance method does on the class table (or any table) instead of raising.
enum class OnClassTable {
    error, // the standard argument error for argument 1
    nil,   // returns nil
    noop,  // returns nothing
};

// What a row does in a battle, for a class a battle's model holds (one that specialises
// BattleRows) and for a row whose native arguments take an object of one: its rows each say it,
// or they do not compile. Each rule is the row's own window.
enum class InBattle {
    unsaid,     // the class is not a battle's
    outside,    // changes nothing the battle's record holds (reads, configuration, its own lifecycle)
    recorded,   // changes the battle only through its log, asked first: nothing before the fight
    refused,    // refused from the base's load to the battle's result: one line, the neutral result
    untilStart, // the attacker's choice before the start: refused from the fight on, as refused
};
// Where the base of a row's object stands. A battle that is or will be recorded holds its base
// from its load (beforeFight) to its result; the fight is its battle fought or finishing.
enum class BattleMoment { none, beforeFight, fight };
// Specialised (a partial specialisation may cover a class tree) with
// `static BattleMoment moment(const T&)`.
template <class T, class = void> struct BattleRows;
template <class T>
concept BattleClass = requires(const T& object) {
    { BattleRows<T>::moment(object) } -> std::same_as<BattleMoment>;
};
// A class of class functions (a facade of the current star base) whose rows each say it: it
// specialises BattleRows with `static BattleMoment momentNow()`.
template <class T>
concept BattleFunctions = requires {
    { BattleRows<T>::momentNow() } -> std::same_as<BattleMoment>;
};
// What a rule does at a moment: the call goes on, is refused, or does nothing yet.
enum class RowVerdict { goes, refused, notYet };
constexpr RowVerdict verdictOf(InBattle rule, BattleMoment moment) {
    switch (rule) {
    case InBattle::refused:
        return moment == BattleMoment::none ? RowVerdict::goes : RowVerdict::refused;
    case InBattle::untilStart:
        return moment == BattleMoment::fight ? RowVerdict::refused : RowVerdict::goes;
    case InBattle::recorded:
        return moment == BattleMoment::beforeFight ? RowVerdict::notYet : RowVerdict::goes;
    default:
        return RowVerdict::goes;
    }
}
// The line of a row that does not go: refused, or recorded before the battle's record opens.
void tellRowHeld(RowVerdict verdict, const char* className, const char* method);

// A native argument that is (or points to) an object of a battle's class.
template <class A> using BattleObjectOf = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<A>>>;
template <class... A> inline constexpr bool kTakesBattleObject = (BattleClass<BattleObjectOf<A>> || ...);
// The latest moment among the battle objects a call's arguments name (null ones name none).
template <class A> BattleMoment argumentMoment(const A& argument) {
    using P = BattleObjectOf<A>;
    if constexpr (!BattleClass<P>) {
        (void)argument;
        return BattleMoment::none;
    } else if constexpr (std::is_pointer_v<std::remove_cvref_t<A>>) {
        return argument ? BattleRows<P>::moment(*argument) : BattleMoment::none;
    } else {
        return BattleRows<P>::moment(argument);
    }
}
template <class... A> BattleMoment argumentsMoment(const A&... arguments) {
    BattleMoment moment = BattleMoment::none;
    ((moment = std::max(moment, argumentMoment(arguments))), ...);
    return moment;
}

// The default Lua signature of a row: the native one.
struct NativeSignature {};

// A row's name as a template argument, so that each (class, method) gets a wrapper of its own.
template <size_t N> struct RowName {
    char text[N];
    constexpr RowName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

namespace detail {

template <class A> using ArgT = std::remove_cvref_t<A>;

// How one Lua argument is read.
template <class K> struct ArgKind {
    using Value = ArgT<K>;
    static constexpr bool kReads = true;
    static Value read(lua_State* L, int index) { return fromLua<Value>(L, int8_t(index)); }
};
// A native enumeration read through another Lua type (an int) keeps its range check.
template <class A, class Value> inline Value checkNative(lua_State* L, Value value) {
    if constexpr (std::is_enum_v<A> && !std::is_enum_v<Value>) {
        static_assert(RangedEnum<A>, "declare the enumeration's range with KIV_LUA_ENUM_RANGE");
        return Value(checkEnumRange(L, int(value), LuaEnumRange<A>::kFirst, LuaEnumRange<A>::kLast));
    } else {
        (void)L;
        return value;
    }
}
template <auto V> struct ArgKind<Const<V>> {
    using Value = decltype(V);
    static constexpr bool kReads = false;
    static Value read(lua_State*, int) { return V; }
};

// Pushes *value with push (one value) under a protected call; 0 with the value on top, else the
// error on top. The push may raise without skipping the caller's destructors.
int pushHeld(lua_State* L, const void* value, int (*push)(lua_State* L, const void* value));
template <class T> int pushResult(lua_State* L, const void* value) {
    static_assert(sizeof(ToLua<T>) > 0);
    return toLua(L, *static_cast<const T*>(value));
}

// Calls a native function of signature R(A...) as the Lua signature LR(LA...) says: reads the
// Lua arguments from index `first` on, the last one first, converts each to its native parameter,
// calls and pushes the result (none when LR is void).
template <class LuaSig, class NativeSig> struct Call;
template <class LR, class... LA, class R, class... A> struct Call<LR(LA...), R(A...)> {
    static_assert(sizeof...(LA) == sizeof...(A), "the Lua signature lists every native argument");
    static_assert((std::is_trivially_destructible_v<typename ArgKind<LA>::Value> && ...),
                  "a Lua error would skip the destructor of an argument");
    static constexpr int kCount = int(sizeof...(LA));
    // The Lua index offset of each argument: constant arguments take none.
    static constexpr std::array<int, sizeof...(LA) + 1> kOffsets = [] {
        std::array<int, sizeof...(LA) + 1> offsets{};
        const bool reads[] = {ArgKind<LA>::kReads..., false};
        for (size_t i = 0; i < sizeof...(LA); ++i)
            offsets[i + 1] = offsets[i] + (reads[i] ? 1 : 0);
        return offsets;
    }();

    template <size_t I> static auto readArg(lua_State* L, int first) {
        using Kind = ArgKind<std::tuple_element_t<I, std::tuple<LA...>>>;
        if constexpr (Kind::kReads)
            return checkNative<ArgT<std::tuple_element_t<I, std::tuple<A...>>>>(
                L, Kind::read(L, first + kOffsets[I]));
        else
            return Kind::read(L, 0);
    }

    template <class F> static int run(lua_State* L, int first, F&& fn) {
        callClock::countSteps(L, 1); // one step of the call clock's account (call_clock.h)
#ifndef NDEBUG
        const int top = lua_gettop(L);
#endif
        std::tuple<typename ArgKind<LA>::Value...> args{};
        const int pushed = [&]<size_t... I>(std::index_sequence<I...>)->int {
            // The later argument is read (and warned about) first.
            ((std::get<kCount - 1 - I>(args) = readArg<kCount - 1 - I>(L, first)), ...);
            // Every bound call counts as a script call: what the native code ends meanwhile (its
            // own object included) is freed only after the call and its result are through. It is
            // also a call into the model: the notifications it raises reach scripts once it has
            // returned. Made after the argument checks; pushing a result raises when memory runs
            // out, or when a finaliser the push's collection step runs fails.
            if constexpr (std::is_void_v<LR>) {
                const NotifyHold hold;
                fn(static_cast<A>(std::get<I>(args))...);
                return 0;
            } else if constexpr (std::is_trivially_destructible_v<LR> &&
                                 std::is_trivially_destructible_v<R>) {
                const NotifyHold hold;
                return toLua(L, static_cast<LR>(fn(static_cast<A>(std::get<I>(args))...)));
            } else {
                // A raise would skip the result's destructor: the result is pushed under a
                // protected call of its own and its error raised again once it and the hold are
                // gone.
                int status;
                {
                    const NotifyHold hold;
                    decltype(auto) native = fn(static_cast<A>(std::get<I>(args))...);
                    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(native)>, LR>) {
                        status = pushHeld(L, &native, &pushResult<LR>);
                    } else {
                        const LR result = static_cast<LR>(native);
                        status = pushHeld(L, &result, &pushResult<LR>);
                    }
                }
                return status == 0 ? 1 : lua_error(L);
            }
        }
        (std::index_sequence_for<LA...>{});
#ifndef NDEBUG
        // A binding leaves exactly its results above the arguments.
        KIV_ASSERT(lua_gettop(L) == top + pushed);
#endif
        return pushed;
    }
};

template <class R, class... A> struct DefaultSig { using Type = R(ArgT<A>...); };
template <class Sig> struct ResultOfSig;
template <class R, class... A> struct ResultOfSig<R(A...)> { using Type = R; };
template <class Sig> using ResultOf = typename ResultOfSig<Sig>::Type;
template <class LuaSig, class R, class... A>
using ChosenSig =
    std::conditional_t<std::is_same_v<LuaSig, NativeSignature>, typename DefaultSig<R, A...>::Type, LuaSig>;

template <class T, OnClassTable Mode> inline int withoutObject(lua_State* L, LuaPtrContainer* self) {
    if (self) return refuseWithoutObject(L, LuaClass<T>::kMetatable); // detached
    if constexpr (Mode == OnClassTable::nil) {
        lua_pushnil(L);
        return 1;
    }
    return 0;
}

// Self of an instance method: the object, or null when the call must not go on (then `*results`
// holds what the wrapper returns).
template <class T, OnClassTable Mode> inline T* methodObject(lua_State* L, int* results) {
    LuaPtrContainer* self;
    if constexpr (Mode == OnClassTable::error)
        self = checkObjectSelf<T>(L);
    else
        self = checkSelf<T>(L);
    T* object = self ? static_cast<T*>(self->get()) : nullptr;
    if (!object) *results = withoutObject<T, Mode>(L, self);
    return object;
}

// The neutral value of a Lua result: none for void.
template <class LR> inline int pushNeutral(lua_State* L) {
    if constexpr (std::is_void_v<LR>)
        return 0;
    else
        return toLua(L, ArgT<LR>{});
}
// A row held in a battle (refused, or recorded before the fight): its line and the neutral value
// of its Lua result; false when the call goes on. Moment gives where its base stands, asked only
// of a rule that may hold the row.
template <class T, class LR, InBattle Rule, class Moment>
inline bool heldInBattle(lua_State* L, const Moment& moment, const char* name, int* results) {
    if constexpr (Rule == InBattle::unsaid || Rule == InBattle::outside) {
        (void)L, (void)moment, (void)name, (void)results;
        return false;
    } else {
        const RowVerdict verdict = verdictOf(Rule, moment());
        if (verdict == RowVerdict::goes) return false;
        tellRowHeld(verdict, LuaClass<T>::kName, name);
        *results = pushNeutral<LR>(L);
        return true;
    }
}
// Where self's base stands, for a battle's class.
template <class T> inline BattleMoment selfMoment(const T& object) {
    if constexpr (BattleClass<T>) {
        return BattleRows<T>::moment(object);
    } else {
        (void)object;
        return BattleMoment::none;
    }
}
// The call as its rule says of the battle objects its native arguments name: held with its line
// and the neutral native result, else made.
template <InBattle Rule, class R, class... A> struct JudgedByArguments {
    template <class F> static R call(const char* className, const char* name, const F& fn, A... a) {
        if constexpr (Rule != InBattle::unsaid && kTakesBattleObject<A...>) {
            const RowVerdict verdict = verdictOf(Rule, argumentsMoment(a...));
            if (verdict != RowVerdict::goes) {
                tellRowHeld(verdict, className, name);
                if constexpr (std::is_void_v<R>)
                    return;
                else
                    return R{};
            }
        } else {
            (void)className, (void)name;
        }
        return fn(static_cast<A>(a)...);
    }
};
// A row's own rule fits its class and its native arguments.
template <class T, InBattle Rule, class... A> constexpr void checkMethodRule() {
    static_assert(!BattleClass<T> || Rule != InBattle::unsaid,
                  "a row of a battle's class says what it does in a battle (KIV_LUA_METHOD_IN_BATTLE)");
    static_assert(!kTakesBattleObject<A...> || Rule != InBattle::unsaid,
                  "a row whose native arguments take a battle's object says what it does in a battle");
    static_assert(BattleClass<T> || kTakesBattleObject<A...> || Rule == InBattle::unsaid,
                  "only a battle's row has battle rules");
}

template <class Sig> struct FunctionSig;
template <class R, class... A> struct FunctionSig<R (*)(A...)> {
    template <class LuaSig> using Lua = ChosenSig<LuaSig, R, A...>;
    template <auto Fn, class LuaSig, InBattle Rule> static int global(lua_State* L, const char* name) {
        static_assert(!kTakesBattleObject<A...> || Rule != InBattle::unsaid,
                      "a row whose native arguments take a battle's object says what it does in a battle "
                      "(KIV_LUA_FUNCTION_IN_BATTLE)");
        static_assert(kTakesBattleObject<A...> || Rule == InBattle::unsaid,
                      "only a battle's row has battle rules");
        return Call<ChosenSig<LuaSig, R, A...>, R(A...)>::run(L, 1, [name](A... a) -> R {
            return JudgedByArguments<Rule, R, A...>::call(nullptr, name, Fn, static_cast<A>(a)...);
        });
    }
    template <class T, auto Fn, class LuaSig, InBattle Rule = InBattle::unsaid>
    static int classFunction(lua_State* L, const char* name) {
        static_assert(
            !BattleFunctions<T> || Rule != InBattle::unsaid,
            "a row of a battle's class says what it does in a battle (KIV_LUA_CLASS_FUNCTION_IN_BATTLE)");
        static_assert(!BattleClass<T> || Rule == InBattle::outside ||
                          (kTakesBattleObject<A...> && Rule != InBattle::unsaid),
                      "a class function of a battle's class has no object to judge: it says outside "
                      "(KIV_LUA_CLASS_FUNCTION_IN_BATTLE)");
        static_assert(!kTakesBattleObject<A...> || Rule != InBattle::unsaid,
                      "a row whose native arguments take a battle's object says what it does in a battle");
        static_assert(BattleFunctions<T> || BattleClass<T> || kTakesBattleObject<A...> ||
                          Rule == InBattle::unsaid,
                      "only a battle's row has battle rules");
        using Sig = ChosenSig<LuaSig, R, A...>;
        checkSelf<T>(L);
        if constexpr (BattleFunctions<T>) {
            int results = 0;
            if (heldInBattle<T, ResultOf<Sig>, Rule>(L, &BattleRows<T>::momentNow, name, &results))
                return results;
        }
        return Call<Sig, R(A...)>::run(L, 2, [name](A... a) -> R {
            return JudgedByArguments<Rule, R, A...>::call(LuaClass<T>::kName, name, Fn, static_cast<A>(a)...);
        });
    }
};
template <class R, class... A> struct FunctionSig<R (*)(A...) noexcept> : FunctionSig<R (*)(A...)> {};

// Methods: free functions whose first parameter is the object (T&), or member functions.
template <class Sig> struct MethodSig;
template <class R, class S, class... A> struct MethodSig<R (*)(S&, A...)> {
    template <class LuaSig> using Lua = ChosenSig<LuaSig, R, A...>;
    template <class T, auto Fn, class LuaSig, OnClassTable Mode, InBattle Rule = InBattle::unsaid>
    static int method(lua_State* L, const char* name) {
        checkMethodRule<T, Rule, A...>();
        using Sig = ChosenSig<LuaSig, R, A...>;
        int results = 0;
        T* object = methodObject<T, Mode>(L, &results);
        if (!object || heldInBattle<T, ResultOf<Sig>, Rule>(
                           L, [object] { return selfMoment(*object); }, name, &results))
            return results;
        return Call<Sig, R(A...)>::run(L, 2, [object, name](A... a) -> R {
            const auto call = [object](A... b) -> R { return Fn(*object, static_cast<A>(b)...); };
            return JudgedByArguments<Rule, R, A...>::call(LuaClass<T>::kName, name, call,
                                                          static_cast<A>(a)...);
        });
    }
};
template <class R, class C, class... A> struct MethodSig<R (C::*)(A...)> {
    template <class LuaSig> using Lua = ChosenSig<LuaSig, R, A...>;
    template <class T, auto Fn, class LuaSig, OnClassTable Mode, InBattle Rule = InBattle::unsaid>
    static int method(lua_State* L, const char* name) {
        checkMethodRule<T, Rule, A...>();
        using Sig = ChosenSig<LuaSig, R, A...>;
        int results = 0;
        T* object = methodObject<T, Mode>(L, &results);
        if (!object || heldInBattle<T, ResultOf<Sig>, Rule>(
                           L, [object] { return selfMoment(*object); }, name, &results))
            return results;
        return Call<Sig, R(A...)>::run(L, 2, [object, name](A... a) -> R {
            const auto call = [object](A... b) -> R {
                C* target = object; // the member's own class
                return (target->*Fn)(static_cast<A>(b)...);
            };
            return JudgedByArguments<Rule, R, A...>::call(LuaClass<T>::kName, name, call,
                                                          static_cast<A>(a)...);
        });
    }
};
template <class R, class C, class... A> struct MethodSig<R (C::*)(A...) const> {
    template <class LuaSig> using Lua = ChosenSig<LuaSig, R, A...>;
    template <class T, auto Fn, class LuaSig, OnClassTable Mode, InBattle Rule = InBattle::unsaid>
    static int method(lua_State* L, const char* name) {
        checkMethodRule<T, Rule, A...>();
        using Sig = ChosenSig<LuaSig, R, A...>;
        int results = 0;
        const T* object = methodObject<T, Mode>(L, &results);
        if (!object || heldInBattle<T, ResultOf<Sig>, Rule>(
                           L, [object] { return selfMoment(*object); }, name, &results))
            return results;
        return Call<Sig, R(A...)>::run(L, 2, [object, name](A... a) -> R {
            const auto call = [object](A... b) -> R {
                const C* target = object; // the member's own class
                return (target->*Fn)(static_cast<A>(b)...);
            };
            return JudgedByArguments<Rule, R, A...>::call(LuaClass<T>::kName, name, call,
                                                          static_cast<A>(a)...);
        });
    }
};

template <class T> int luaClassGc(lua_State* L) {
    // Never raises: the collector calls it, also for a userdata a script gave this metatable.
    if (LuaPtrContainer* container = testClass<T>(L, 1)) container->destroyValue();
    return 0;
}

// The cast function of a class with its declared bound bases.
template <class T, class... Bases> bool castTo(void* object, const ClassInfo* target, void** result) {
    if (target == classInfo<T>()) {
        *result = object;
        return true;
    }
    [[maybe_unused]] T* typed = static_cast<T*>(object);
    return (LuaClass<Bases>::info.cast(static_cast<Bases*>(typed), target, result) || ...);
}

template <class T> void registerLuaClass();

template <class Tag> void registerLuaFunction();
void setGlobalFunction(lua_State* L, const char* name, lua_CFunction function);
// Sets the entries of regs ({null, null} at the end) in the table on top of the stack.
void setClassFunctions(lua_State* L, const char* className, const luaL_Reg* regs);

// The kind of one Lua value of native type V, as WrapperKinds writes it.
template <class V> void appendKind(std::string& out) {
    using P = std::remove_cv_t<std::remove_pointer_t<V>>;
    if constexpr (requires { LuaKind<V>::kKind; })
        out += LuaKind<V>::kKind;
    else if constexpr (std::is_same_v<V, bool>)
        out += 'b';
    else if constexpr (std::is_enum_v<V> || (std::is_integral_v<V> && std::is_signed_v<V>))
        out += 'i';
    else if constexpr (std::is_integral_v<V>)
        out += 'u';
    else if constexpr (std::is_floating_point_v<V>)
        out += 'n';
    else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*> ||
                       std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>)
        out += 's';
    else if constexpr (std::is_same_v<V, glm::vec2>)
        out += 'v';
    else if constexpr (std::is_same_v<V, LuaRef>)
        out += 't';
    else if constexpr (BoundClass<P>)
        out.append("o:").append(LuaClass<P>::kName);
    else
        out += '?';
}

template <class LuaSig> struct SigKinds;
template <class LR, class... LA> struct SigKinds<LR(LA...)> {
    static void describe(WrapperKinds* kinds) {
        kinds->args.clear();
        [[maybe_unused]] const auto add = [kinds]<class K>() {
            if constexpr (ArgKind<K>::kReads) {
                if (!kinds->args.empty()) kinds->args += ',';
                appendKind<ArgT<typename ArgKind<K>::Value>>(kinds->args);
            }
        };
        (add.template operator()<LA>(), ...);
        if (kinds->args.empty()) kinds->args = "-";
        kinds->result.clear();
        if constexpr (std::is_void_v<LR>)
            kinds->result = "-";
        else
            appendKind<ArgT<LR>>(kinds->result);
    }
};

} // namespace detail

// The kinds of a generated wrapper, from the row's Lua signature.
template <auto Fn, class LuaSig = NativeSignature> void describeMethod(WrapperKinds* kinds) {
    detail::SigKinds<typename detail::MethodSig<decltype(Fn)>::template Lua<LuaSig>>::describe(kinds);
    kinds->target = forwardedTarget(functionIdentity<Fn>());
}
template <auto Fn, class LuaSig = NativeSignature> void describeFunction(WrapperKinds* kinds) {
    detail::SigKinds<typename detail::FunctionSig<decltype(Fn)>::template Lua<LuaSig>>::describe(kinds);
    kinds->target = forwardedTarget(functionIdentity<Fn>());
    kinds->classLevel = true;
}

// Wrappers generated from a function or member-function pointer; LuaSig, when given, is the row's
// Lua signature (a function type without self). Rule says what the row does in a battle: a row
// of a battle's class, or one whose native arguments take a battle's object, does not compile
// without one.
template <class T, auto Fn, class LuaSig = NativeSignature, OnClassTable Mode = OnClassTable::error,
          RowName Name = RowName(""), InBattle Rule = InBattle::unsaid>
int method(lua_State* L) {
    return detail::MethodSig<decltype(Fn)>::template method<T, Fn, LuaSig, Mode, Rule>(L, Name.text);
}
template <class T, auto Fn, class LuaSig = NativeSignature, RowName Name = RowName(""),
          InBattle Rule = InBattle::unsaid>
int classFunction(lua_State* L) {
    return detail::FunctionSig<decltype(Fn)>::template classFunction<T, Fn, LuaSig, Rule>(L, Name.text);
}
template <auto Fn, class LuaSig = NativeSignature, RowName Name = RowName(""),
          InBattle Rule = InBattle::unsaid>
int function(lua_State* L) {
    return detail::FunctionSig<decltype(Fn)>::template global<Fn, LuaSig, Rule>(L, Name.text);
}

// A row of a class's table as its registrar takes it: made only with a generated wrapper, whose
// battle rule is part of its type (methodRow, classFunctionRow), or with a hand-written function
// on a class that is not a battle's (handWrittenRow).
template <class T> class ClassRow {
public:
    const char* name() const { return mName; }
    lua_CFunction wrapper() const { return mWrapper; }
    DescribeWrapper describe() const { return mDescribe; }

private:
    constexpr ClassRow(const char* name, lua_CFunction wrapper, DescribeWrapper describe)
        : mName(name), mWrapper(wrapper), mDescribe(describe) {}
    template <class U, auto Fn, class LuaSig, OnClassTable Mode, RowName Name, InBattle Rule>
    friend constexpr ClassRow<U> methodRow();
    template <class U, auto Fn, class LuaSig, RowName Name, InBattle Rule>
    friend constexpr ClassRow<U> classFunctionRow();
    template <class U>
    friend ClassRow<U> handWrittenRow(const char* name, lua_CFunction wrapper, DescribeWrapper);
    const char* mName;
    lua_CFunction mWrapper;
    DescribeWrapper mDescribe;
};
template <class T, auto Fn, class LuaSig = NativeSignature, OnClassTable Mode = OnClassTable::error,
          RowName Name = RowName(""), InBattle Rule = InBattle::unsaid>
constexpr ClassRow<T> methodRow() {
    return ClassRow<T>(Name.text, &method<T, Fn, LuaSig, Mode, Name, Rule>, &describeMethod<Fn, LuaSig>);
}
template <class T, auto Fn, class LuaSig = NativeSignature, RowName Name = RowName(""),
          InBattle Rule = InBattle::unsaid>
constexpr ClassRow<T> classFunctionRow() {
    return ClassRow<T>(Name.text, &classFunction<T, Fn, LuaSig, Name, Rule>, &describeFunction<Fn, LuaSig>);
}
template <class T>
ClassRow<T> handWrittenRow(const char* name, lua_CFunction wrapper, DescribeWrapper describe = nullptr) {
    static_assert(!BattleClass<T> && !BattleFunctions<T>,
                  "a row of a battle's class says what it does in a battle (KIV_LUA_METHOD_IN_BATTLE)");
    return ClassRow<T>(name, wrapper, describe);
}

// Adds a row to the class's table during static initialisation.
template <class T> struct MethodRegistrar {
    explicit MethodRegistrar(const ClassRow<T>& row) {
        LuaClass<T>::regs.add(luaL_Reg{row.name(), row.wrapper()});
        addWrapperKinds(row.wrapper(), row.describe());
    }
    // A bare function carries no battle rule: a row reaches the table only as a ClassRow.
    template <class... Any> MethodRegistrar(const char*, lua_CFunction, Any&&...) {
        static_assert(sizeof...(Any) < 0, "a row reaches a class's table as a generated wrapper's row, which "
                                          "says what it does in a battle (luaKiv::methodRow)");
    }
};
struct KindsRegistrar {
    KindsRegistrar(lua_CFunction wrapper, DescribeWrapper describe) { addWrapperKinds(wrapper, describe); }
};

// Adds "__gc" as the last entry of the class's table and the class's registration to "classes".
template <class T, PublicDestructor Rule = PublicDestructor::none> struct ClassRegistrar {
    static_assert(Rule != PublicDestructor::none || !std::is_destructible_v<T>,
                  "a bound class keeps its destructor non-public, with luaKiv::SafeDelete as friend, "
                  "or its registration names why it may not");
    static_assert(Rule == PublicDestructor::none || std::is_destructible_v<T>,
                  "a class whose destructor is not public is registered without a rule");
    ClassRegistrar() {
        LuaClass<T>::regs.add(luaL_Reg{"__gc", &detail::luaClassGc<T>});
        addRegisteredClass(classInfo<T>());
        Registrator::classes().add(&detail::registerLuaClass<T>);
    }
};

// One enumerator: its owner table ("_G" for plain globals), name and value.
struct EnumEntry {
    const char* owner;
    const char* name;
    int value;
};
void registerLuaEnum(const EnumEntry& entry);

// Adds one registration function per entry of a constant table to "enums".
template <const auto& Table> struct EnumRegistrar {
    template <size_t I> static void registerEntry() { registerLuaEnum(Table[I]); }
    EnumRegistrar() {
        [&]<size_t... I>(std::index_sequence<I...>) {
            (Registrator::enums().add(&registerEntry<I>), ...);
        }
        (std::make_index_sequence<std::size(Table)>{});
    }
};

template <class T> void detail::registerLuaClass() {
    lua_State* L = getLuaState();
    luaL_newmetatable(L, LuaClass<T>::kMetatable);
    setClassFunctions(L, LuaClass<T>::kName, LuaClass<T>::regs.regs);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    LuaClass<T>::info.metatable = lua_topointer(L, -1);
    lua_setglobal(L, LuaClass<T>::kName);
}

template <class Tag> void detail::registerLuaFunction() {
    setGlobalFunction(getLuaState(), Tag::kName, Tag::kFunction);
}

} // namespace luaKiv

#define KIV_LUA_CONCAT_(a, b) a##b
#define KIV_LUA_CONCAT(a, b) KIV_LUA_CONCAT_(a, b)
#define KIV_LUA_UNIQUE(prefix) KIV_LUA_CONCAT(prefix, __COUNTER__)

// Declares Type as the Lua class Name (metatable "luaL_" Name), with the bound classes it derives
// from (declared before it), whose object arguments then accept it. Global scope, before any use.
#define KIV_LUA_CLASS(Type, Name, ...)                                                                       \
    template <> struct luaKiv::LuaClass<Type> {                                                              \
        static constexpr const char* kName = Name;                                                           \
        static constexpr const char* kMetatable = "luaL_" Name;                                              \
        static const char* getLuaClassName() { return kMetatable; }                                          \
        static const luaKiv::LuaClassRegs& table() { return regs; }                                          \
        static inline luaKiv::ClassInfo info{Name, "luaL_" Name, nullptr,                                    \
                                             &luaKiv::detail::castTo<Type __VA_OPT__(, ) __VA_ARGS__>};      \
                                                                                                             \
    private:                                                                                                 \
        template <class> friend struct luaKiv::MethodRegistrar;                                              \
        template <class, luaKiv::PublicDestructor> friend struct luaKiv::ClassRegistrar;                     \
        template <class> friend void luaKiv::detail::registerLuaClass();                                     \
        static inline luaKiv::LuaClassRegs regs{};                                                           \
    }

#define KIV_LUA_REGISTER_CLASS(Type)                                                                         \
    static const luaKiv::ClassRegistrar<Type> KIV_LUA_UNIQUE(kivLuaClass_) {}
// A class that keeps a public destructor under rule (a luaKiv::PublicDestructor).
#define KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Type, rule)                                            \
    static const luaKiv::ClassRegistrar<Type, luaKiv::PublicDestructor::rule> KIV_LUA_UNIQUE(kivLuaClass_) {}
#define KIV_LUA_METHOD(Type, name, fn) KIV_LUA_METHOD_AS_OR(Type, name, fn, luaKiv::NativeSignature, error)
// An instance method that answers nil (OnClass nil) or nothing (noop) on the class table.
#define KIV_LUA_METHOD_OR(Type, name, fn, OnClass)                                                           \
    KIV_LUA_METHOD_AS_OR(Type, name, fn, luaKiv::NativeSignature, OnClass)
// A method whose Lua types differ from the native ones: LuaSig is R(A...) without self; a void R
// drops the result, luaKiv::Const<v> fixes a native argument.
#define KIV_LUA_METHOD_AS(Type, name, fn, LuaSig) KIV_LUA_METHOD_AS_OR(Type, name, fn, LuaSig, error)
#define KIV_LUA_METHOD_AS_OR(Type, name, fn, LuaSig, OnClass)                                                \
    KIV_LUA_METHOD_AS_OR_IN_BATTLE(Type, name, fn, LuaSig, OnClass, unsaid)
// A row of a battle's class: Rule (a luaKiv::InBattle) says what it does while a battle is on.
#define KIV_LUA_METHOD_IN_BATTLE(Type, name, fn, Rule)                                                       \
    KIV_LUA_METHOD_AS_OR_IN_BATTLE(Type, name, fn, luaKiv::NativeSignature, error, Rule)
#define KIV_LUA_METHOD_AS_OR_IN_BATTLE(Type, name, fn, LuaSig, OnClass, Rule)                                \
    static const luaKiv::MethodRegistrar<Type> KIV_LUA_UNIQUE(kivLuaMethod_)(                                \
        luaKiv::methodRow<Type, fn, LuaSig, luaKiv::OnClassTable::OnClass, luaKiv::RowName(#name),           \
                          luaKiv::InBattle::Rule>())
#define KIV_LUA_CLASS_FUNCTION(Type, name, fn)                                                               \
    KIV_LUA_CLASS_FUNCTION_AS(Type, name, fn, luaKiv::NativeSignature)
#define KIV_LUA_CLASS_FUNCTION_AS(Type, name, fn, LuaSig)                                                    \
    KIV_LUA_CLASS_FUNCTION_AS_IN_BATTLE(Type, name, fn, LuaSig, unsaid)
// A class function of a battle's class (outside: it has no object to judge) or facade: Rule (a
// luaKiv::InBattle) says what it does in a battle.
#define KIV_LUA_CLASS_FUNCTION_IN_BATTLE(Type, name, fn, Rule)                                               \
    KIV_LUA_CLASS_FUNCTION_AS_IN_BATTLE(Type, name, fn, luaKiv::NativeSignature, Rule)
#define KIV_LUA_CLASS_FUNCTION_AS_IN_BATTLE(Type, name, fn, LuaSig, Rule)                                    \
    static const luaKiv::MethodRegistrar<Type> KIV_LUA_UNIQUE(kivLuaMethod_)(                                \
        luaKiv::classFunctionRow<Type, fn, LuaSig, luaKiv::RowName(#name), luaKiv::InBattle::Rule>())
// A hand-written lua_CFunction as a global function (for the few that read the stack themselves).
#define KIV_LUA_RAW_FUNCTION(name, cfunction)                                                                \
    namespace {                                                                                              \
    struct KivLuaFunction_##name {                                                                           \
        static constexpr const char* kName = #name;                                                          \
        static constexpr lua_CFunction kFunction = cfunction;                                                \
    };                                                                                                       \
    const luaKiv::Registrar                                                                                  \
        kivLuaFunctionRegistrar_##name(luaKiv::Registrator::funcs(),                                         \
                                       &luaKiv::detail::registerLuaFunction<KivLuaFunction_##name>);         \
    }                                                                                                        \
    static_assert(true)
#define KIV_LUA_FUNCTION(name, fn) KIV_LUA_FUNCTION_AS(name, fn, luaKiv::NativeSignature)
#define KIV_LUA_FUNCTION_AS(name, fn, LuaSig) KIV_LUA_FUNCTION_AS_IN_BATTLE(name, fn, LuaSig, unsaid)
// A global function whose native arguments take a battle's object: Rule (a luaKiv::InBattle) says
// what it does in a battle, judged by those objects.
#define KIV_LUA_FUNCTION_IN_BATTLE(name, fn, Rule)                                                           \
    KIV_LUA_FUNCTION_AS_IN_BATTLE(name, fn, luaKiv::NativeSignature, Rule)
#define KIV_LUA_FUNCTION_AS_IN_BATTLE(name, fn, LuaSig, Rule)                                                \
    KIV_LUA_RAW_FUNCTION(name,                                                                               \
                         (&luaKiv::function<fn, LuaSig, luaKiv::RowName(#name), luaKiv::InBattle::Rule>));   \
    static const luaKiv::KindsRegistrar KIV_LUA_UNIQUE(kivLuaKinds_)(                                        \
        &luaKiv::function<fn, LuaSig, luaKiv::RowName(#name), luaKiv::InBattle::Rule>,                       \
        &luaKiv::describeFunction<fn, LuaSig>)
#define KIV_LUA_ENUMS(table)                                                                                 \
    static const luaKiv::EnumRegistrar<table> KIV_LUA_UNIQUE(kivLuaEnums_) {}
