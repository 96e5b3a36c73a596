// The binding layer: how a native class is seen from Lua. A class is declared once with
// KIV_LUA_CLASS (in a header, global scope) and registered with KIV_LUA_REGISTER_CLASS (in its
// .cpp); then each method, class function, global function or enumeration table is one line:
//
//   KIV_LUA_METHOD(Sprite, setAlpha, &Sprite::setAlpha);        // self from argument 1
//   KIV_LUA_CLASS_FUNCTION(Sprite, create, &createSprite);      // class table as argument 1
//   KIV_LUA_FUNCTION(file_isExists, &fileIsExists);             // a global function
//
// The wrapper is generated from the function's signature: it checks self (exact metatable),
// reads every argument with fromLua from the next index on, calls, and pushes the result with
// toLua. Arguments must be trivially destructible, since a Lua error may longjmp past them.
// Pointer objects are reached through checked handles (object_handles.h): a userdata whose
// object was detached resolves to null, and the call is refused with a warning.
#pragma once

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/lua/converters.h"
#include "native/lua/luakiv.h"
#include "native/core/object_handles.h"
#include "native/lua/registrator.h"
#include "native/lua/traceback.h"

#include <iterator>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace luaKiv {

// The payload of every userdata of a bound class.
struct LuaPtrContainer {
    virtual void destroyValue() {}
    void* object = nullptr;
    ObjectHandle handle;        // set for pointer objects; checked on every use
    const void* type = nullptr; // the class's tag: a metatable put on another userdata is not enough

    void* get() const { return handle.isSet() ? resolveHandle(handle) : object; }
};

// A value userdata: the container followed by a copy of the T, which object points at.
template <class T> struct LuaValueTypeContainer : LuaPtrContainer {
    void destroyValue() override {
        if (object) static_cast<T*>(object)->~T();
        object = nullptr;
    }
};

constexpr int kMaxClassRegs = 256;

// The method table of one class: always terminated by {null, null}; at most 255 entries.
struct LuaClassRegs {
    luaL_Reg regs[kMaxClassRegs];
    int numRegs;
    void add(luaL_Reg entry);
};

// Specialised for each bound class by KIV_LUA_CLASS.
template <class T> struct LuaClass;

template <class T>
concept BoundClass = requires {
    LuaClass<T>::kName;
};

// Warns that a method needing its object got none (class table, or the object is gone).
int refuseWithoutObject(lua_State* L, const char* metatable);
// Logs the userdata warnings of object arguments.
void warnNotUserdata(lua_State* L, int index, bool pointer);
void warnWrongClass(lua_State* L, int index, const char* metatable);

// The userdata at the index when its metatable is the class's; else null.
template <class T> inline const void* classTag() {
    return &LuaClass<T>::regs;
}

// The userdata at the index when it is one of the class's (metatable and tag); else null.
template <class T> inline LuaPtrContainer* testClass(lua_State* L, int index) {
    void* data = lua_touserdata(L, index);
    if (!data || !lua_getmetatable(L, index)) return nullptr;
    const void* metatable = lua_topointer(L, -1);
    lua_pop(L, 1);
    bool same = metatable && metatable == LuaClass<T>::metatable;
    if (!same) {
        // The cache belongs to the current state; a miss is confirmed by name.
        luaL_getmetatable(L, LuaClass<T>::kMetatable);
        lua_getmetatable(L, index);
        same = lua_rawequal(L, -1, -2);
        lua_pop(L, 2);
    }
    if (!same || lua_objlen(L, index) < sizeof(LuaPtrContainer)) return nullptr;
    auto* container = static_cast<LuaPtrContainer*>(data);
    return container->type == classTag<T>() ? container : nullptr;
}

// Self of a method: null for the class table; anything else that is not a userdata of the class
// raises the standard Lua argument error ("luaL_X expected, got ...").
template <class T> inline LuaPtrContainer* checkSelf(lua_State* L) {
    if (lua_type(L, 1) == LUA_TTABLE) return nullptr;
    if (LuaPtrContainer* container = testClass<T>(L, 1)) return container;
    luaL_typerror(L, 1, LuaClass<T>::kMetatable);
    return nullptr;
}

// The handle a push gives an object: the one it was attached with. A class whose objects are
// attached only when scripts first get them declares `ObjectHandle attachForScripts(T*)`, found by
// argument-dependent lookup.
template <class T> ObjectHandle handleForPush(T* object) {
    if constexpr (requires { attachForScripts(object); })
        return attachForScripts(object);
    else
        return findObjectHandle(object);
}

// Pointer objects: a new userdata per push, nil for null or for an object that scripts may not
// reach (not attached).
template <class T> struct ToLua<T*, std::enable_if_t<BoundClass<T>>> {
    static int push(lua_State* L, T* object) {
        const ObjectHandle handle = object ? handleForPush(object) : ObjectHandle{};
        if (!handle.isSet()) {
            if (object)
                KIV_LOG_ERROR("%s object %p is not attached to scripts\n", LuaClass<T>::kName, (void*)object);
            lua_pushnil(L);
            return 1;
        }
        auto* container = new (lua_newuserdata(L, sizeof(LuaPtrContainer))) LuaPtrContainer();
        container->object = object;
        container->handle = handle;
        container->type = classTag<T>();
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
        char* block = static_cast<char*>(lua_newuserdata(L, valueOffset<T>() + sizeof(T)));
        auto* container = new (block) LuaValueTypeContainer<T>();
        container->object = new (block + valueOffset<T>()) T(value);
        container->type = classTag<T>();
        luaL_getmetatable(L, LuaClass<T>::kMetatable);
        lua_setmetatable(L, -2);
        return 1;
    }
};

// Object arguments: nil gives null without a warning; anything else that is not a live object of
// the class gives null with a warning.
template <class T> struct FromLua<T*, std::enable_if_t<BoundClass<T>>> {
    static T* get(lua_State* L, int index) {
        if (lua_isnil(L, index)) return nullptr;
        if (!lua_isuserdata(L, index) || lua_islightuserdata(L, index)) {
            warnNotUserdata(L, index, true);
            return nullptr;
        }
        LuaPtrContainer* container = testClass<T>(L, index);
        if (!container) {
            warnWrongClass(L, index, LuaClass<T>::kMetatable);
            return nullptr;
        }
        return static_cast<T*>(container->get());
    }
};

// Value arguments: a copy; a default value after a warning when the argument is none.
template <class T> struct FromLua<T, std::enable_if_t<BoundClass<T>>> {
    static T get(lua_State* L, int index) {
        if (!lua_isuserdata(L, index) || lua_islightuserdata(L, index)) {
            warnNotUserdata(L, index, false);
            return T{};
        }
        LuaPtrContainer* container = testClass<T>(L, index);
        if (!container) {
            warnWrongClass(L, index, LuaClass<T>::kMetatable);
            return T{};
        }
        const T* value = static_cast<const T*>(container->get());
        return value ? *value : T{};
    }
};

namespace detail {

template <class A> using ArgT = std::remove_cvref_t<A>;

// Reads the arguments from index `first` on (in order), calls fn(prefix..., args...) and pushes
// the result.
template <class R, class... A, class F, class... P>
inline int invoke(lua_State* L, int first, F&& fn, P&&... prefix) {
    static_assert((std::is_trivially_destructible_v<ArgT<A>> && ...),
                  "a Lua error would skip the destructor of an argument");
#ifndef NDEBUG
    const int top = lua_gettop(L);
#endif
    const int pushed = [&]<size_t... I>(std::index_sequence<I...>)->int {
        // Braced initialisation reads the arguments strictly in order.
        std::tuple<ArgT<A>...> args{fromLua<ArgT<A>>(L, int8_t(first + int(I)))...};
        (void)args;
        if constexpr (std::is_void_v<R>) {
            fn(std::forward<P>(prefix)..., std::get<I>(args)...);
            return 0;
        } else {
            return toLua(L, fn(std::forward<P>(prefix)..., std::get<I>(args)...));
        }
    }
    (std::index_sequence_for<A...>{});
#ifndef NDEBUG
    // A binding leaves exactly its results above the arguments.
    KIV_ASSERT(lua_gettop(L) == top + pushed);
#endif
    return pushed;
}

template <class Sig> struct FunctionSig;
template <class R, class... A> struct FunctionSig<R (*)(A...)> {
    template <auto Fn> static int global(lua_State* L) { return invoke<R, A...>(L, 1, Fn); }
    template <class T, auto Fn> static int classFunction(lua_State* L) {
        checkSelf<T>(L);
        return invoke<R, A...>(L, 2, Fn);
    }
};

// Methods: free functions whose first parameter is the object (T&), or member functions.
template <class Sig> struct MethodSig;
template <class R, class S, class... A> struct MethodSig<R (*)(S&, A...)> {
    template <class T, auto Fn> static int method(lua_State* L) {
        LuaPtrContainer* self = checkSelf<T>(L);
        T* object = self ? static_cast<T*>(self->get()) : nullptr;
        if (!object) return refuseWithoutObject(L, LuaClass<T>::kMetatable);
        return invoke<R, A...>(L, 2, Fn, *object);
    }
};
template <class R, class C, class... A> struct MethodSig<R (C::*)(A...)> {
    template <class T, auto Fn> static int method(lua_State* L) {
        LuaPtrContainer* self = checkSelf<T>(L);
        T* object = self ? static_cast<T*>(self->get()) : nullptr;
        if (!object) return refuseWithoutObject(L, LuaClass<T>::kMetatable);
        return invoke<R, A...>(L, 2, [object](auto&&... a) { return (object->*Fn)(a...); });
    }
};
template <class R, class C, class... A> struct MethodSig<R (C::*)(A...) const> {
    template <class T, auto Fn> static int method(lua_State* L) {
        LuaPtrContainer* self = checkSelf<T>(L);
        const T* object = self ? static_cast<const T*>(self->get()) : nullptr;
        if (!object) return refuseWithoutObject(L, LuaClass<T>::kMetatable);
        return invoke<R, A...>(L, 2, [object](auto&&... a) { return (object->*Fn)(a...); });
    }
};

template <class T> int luaClassGc(lua_State* L) {
    // Never raises: the collector calls it, also for a userdata a script gave this metatable.
    if (LuaPtrContainer* container = testClass<T>(L, 1)) container->destroyValue();
    return 0;
}

template <class T> void registerLuaClass();

template <class Tag> void registerLuaFunction();

} // namespace detail

// Wrappers generated from a function or member-function pointer.
template <class T, auto Fn> int method(lua_State* L) {
    return detail::MethodSig<decltype(Fn)>::template method<T, Fn>(L);
}
template <class T, auto Fn> int classFunction(lua_State* L) {
    return detail::FunctionSig<decltype(Fn)>::template classFunction<T, Fn>(L);
}
template <auto Fn> int function(lua_State* L) {
    return detail::FunctionSig<decltype(Fn)>::template global<Fn>(L);
}

// Adds the entry {name, wrapper} to the class's table during static initialisation.
template <class T> struct MethodRegistrar {
    MethodRegistrar(const char* name, lua_CFunction wrapper) {
        LuaClass<T>::regs.add(luaL_Reg{name, wrapper});
    }
};

// Adds the class's registration to "classes" and its "__gc" as the first entry of its table.
template <class T> struct ClassRegistrar {
    ClassRegistrar() {
        LuaClass<T>::regs.add(luaL_Reg{"__gc", &detail::luaClassGc<T>});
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
    luaL_setfuncs(L, LuaClass<T>::regs.regs, 0);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    LuaClass<T>::metatable = lua_topointer(L, -1);
    lua_setglobal(L, LuaClass<T>::kName);
}

template <class Tag> void detail::registerLuaFunction() {
    lua_State* L = getLuaState();
    lua_pushcfunction(L, Tag::kFunction);
    lua_setglobal(L, Tag::kName);
}

} // namespace luaKiv

#define KIV_LUA_CONCAT_(a, b) a##b
#define KIV_LUA_CONCAT(a, b) KIV_LUA_CONCAT_(a, b)
#define KIV_LUA_UNIQUE(prefix) KIV_LUA_CONCAT(prefix, __COUNTER__)

// Declares Type as the Lua class Name (metatable "luaL_" Name). Global scope, before any use.
#define KIV_LUA_CLASS(Type, Name)                                                                            \
    template <> struct luaKiv::LuaClass<Type> {                                                              \
        static constexpr const char* kName = Name;                                                           \
        static constexpr const char* kMetatable = "luaL_" Name;                                              \
        static const char* getLuaClassName() { return kMetatable; }                                          \
        static inline luaKiv::LuaClassRegs regs{};                                                           \
        static inline const void* metatable = nullptr; /* of the current state */                            \
    }

#define KIV_LUA_REGISTER_CLASS(Type)                                                                         \
    static const luaKiv::ClassRegistrar<Type> KIV_LUA_UNIQUE(kivLuaClass_) {}
#define KIV_LUA_METHOD(Type, name, fn)                                                                       \
    static const luaKiv::MethodRegistrar<Type> KIV_LUA_UNIQUE(kivLuaMethod_)(#name, &luaKiv::method<Type, fn>)
#define KIV_LUA_CLASS_FUNCTION(Type, name, fn)                                                               \
    static const luaKiv::MethodRegistrar<Type> KIV_LUA_UNIQUE(kivLuaMethod_)(                                \
        #name, &luaKiv::classFunction<Type, fn>)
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
#define KIV_LUA_FUNCTION(name, fn) KIV_LUA_RAW_FUNCTION(name, &luaKiv::function<fn>)
#define KIV_LUA_ENUMS(table)                                                                                 \
    static const luaKiv::EnumRegistrar<table> KIV_LUA_UNIQUE(kivLuaEnums_) {}
