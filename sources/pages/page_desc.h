// The description of a page to open: its script, the layer of its root element and the values
// handed to the script's onCreate. It travels byte for byte in the page manager's parameters.
#pragma once

#include "native/ui/page/page.h"

#include <cstdint>
#include <type_traits>

struct PageDesc {
    static constexpr int kTextSize = 64;

    char scriptPath[kTextSize] = {}; // a resource path such as "scripts/ui/HUD.lua"
    int32_t layer = 0;
    int32_t pageType = -1; // an InitPageType value; -1 none
    char textParam1[kTextSize] = {};
    char textParam2[kTextSize] = {};
    int32_t intParam = 0;
    bool withPhantomArmy = false;

    // Cut to the capacity on a code-point boundary; null gives the empty text.
    static void setText(char (&field)[kTextSize], const char* text);

    PageParams toParams() const; // type 0, the record's bytes
    // The record the parameters carry; the default one when they carry none. Too few bytes are
    // reported ("ds >= sizeof(T)") and give the default too.
    static PageDesc fromParams(const PageParams& params);
};
static_assert(std::is_trivially_copyable_v<PageDesc>);
static_assert(sizeof(PageDesc) <= PageParams::kDataSize);
