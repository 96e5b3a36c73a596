// LeakSanitizer's check of the heap now, with the tables that point at every object of their kind
// hidden from it: the handle table, the plist identities' table and the sprite list. A block only
// they reach counts as leaked then. Without the sanitizer there is no check.
#pragma once

#include "native/core/object_handles.h"
#include "native/core/plist/element.h"
#include "native/graphics/2d/sprite.h"

#if defined(__SANITIZE_ADDRESS__)
#define KIV_LEAK_CHECK 1
extern "C" int __lsan_do_recoverable_leak_check(); // 1 when leaks were found (and reported)
#endif

namespace test {

inline constexpr bool kHasLeakCheck =
#ifdef KIV_LEAK_CHECK
    true;
#else
    false;
#endif

// True when LeakSanitizer finds leaked blocks with the tables hidden (each is reported on stderr).
inline bool leaksFoundWithTablesHidden() {
#ifdef KIV_LEAK_CHECK
    int found = 0;
    // Hidden one inside the other: the handle table, then the identities, then the sprite list.
    luaKiv::runWithObjectsHidden(
        [](void* result) {
            plist::Element::runWithRefsHidden(
                [](void* result) {
                    Sprite::runWithListHidden(
                        [](void* result) { *static_cast<int*>(result) = __lsan_do_recoverable_leak_check(); },
                        result);
                },
                result);
        },
        &found);
    return found != 0;
#else
    return false;
#endif
}

} // namespace test
