// Compiled by the build's tests, never linked: a bound class registered with a public destructor
// is refused by the class registrar; with KIV_PROBE_HIDDEN_DESTRUCTOR the same class, its
// destructor private with the call gate's deleter as friend, compiles.
#include "native/lua/binding.h"

class Probe {
public:
    int value = 0;

#ifdef KIV_PROBE_HIDDEN_DESTRUCTOR
private:
    friend class luaKiv::SafeDelete;
#endif
    ~Probe() = default;
};

KIV_LUA_CLASS(Probe, "Probe");
KIV_LUA_REGISTER_CLASS(Probe);
