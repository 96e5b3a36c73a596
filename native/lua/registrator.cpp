/*
 * Collects function pointers in three process-wide lists and runs a list without emptying it, so a
 * later run repeats the same functions.
 */
#include "native/lua/registrator.h"

#include "native/core/assert.h"
#include "native/core/log.h"

namespace luaKiv {

Registrator::Registrator(const char* name) : mName() {
    mName.assignTruncated(name);
    mFunctions.reserve(128);
}

void Registrator::add(RegF regF) {
    if (!KIV_ASSERT(regF)) return;
    mFunctions.push_back(regF);
}

void Registrator::registerAll() {
    KIV_LOG_INFO("Registering %d lua %s\n", int(mFunctions.size()), mName.c_str());
    // An index stays valid when a function calls add and the vector grows; an iterator would not.
    for (size_t i = 0; i < mFunctions.size(); ++i)
        mFunctions[i]();
}

// Built on first use, so static initialisers in other files can add to it in whatever order they
// run.
Registrator& Registrator::enums() {
    static Registrator registry("enums");
    return registry;
}

Registrator& Registrator::funcs() {
    static Registrator registry("funcs");
    return registry;
}

Registrator& Registrator::classes() {
    static Registrator registry("classes");
    return registry;
}

} // namespace luaKiv
