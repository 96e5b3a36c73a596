// Registries of the script API: "funcs", "classes" and "enums", each an ordered list of
// registration functions filled by registrar objects during static initialisation and run by
// the Lua host on every new state.
#pragma once

#include "native/tools/simple_string.h"

#include <vector>

namespace luaKiv {

class Registrator {
public:
    typedef void (*RegF)();

    explicit Registrator(const char* name);
    void add(RegF regF); // a null function is a broken precondition
    void registerAll();  // runs every function in list order, including ones added meanwhile
    const char* getName() const { return mName.c_str(); }
    int getCount() const { return int(mFunctions.size()); }

    static Registrator& enums();
    static Registrator& funcs();
    static Registrator& classes();

private:
    SimpleString<16> mName;
    std::vector<RegF> mFunctions;
};

// A global registrar object adds one function to a registry from its constructor.
struct Registrar {
    Registrar(Registrator& registry, Registrator::RegF regF) { registry.add(regF); }
};

} // namespace luaKiv
