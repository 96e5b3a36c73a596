// A named value of one of a few plain types, stored inside the object: lets callers pass a
// variable list of named arguments of mixed types through fixed signatures without heap memory.
// UniParam<40> carries star-base action arguments, UniParam<1024> a page's creation record.
#pragma once

#include "native/core/assert.h"
#include "native/tools/simple_string.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

enum UniParamType : uint32_t {
    ptInt = 1,     // 32-bit integer, signed or unsigned, little-endian
    ptFloat = 4,   // 32-bit IEEE float
    ptDouble = 5,  // 64-bit IEEE double
    ptBool = 6,    // one byte, 0 or 1
    ptString = 7,  // UTF-8 text with its terminator
    ptWString = 8, // UTF-16LE text with its terminator (two bytes per unit)
};

namespace uni_param {

// The type code of a plain value type; 0 for types a UniParam cannot hold.
template <class T> constexpr uint32_t typeOf() {
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>)
        return ptInt;
    else if constexpr (std::is_same_v<T, float>)
        return ptFloat;
    else if constexpr (std::is_same_v<T, double>)
        return ptDouble;
    else if constexpr (std::is_same_v<T, bool>)
        return ptBool;
    else
        return 0;
}

// Logs a text refused by member of UniParam<capacity> for being longer than maxLength.
void logStringTooLong(const char* member, uint32_t capacity, uint32_t length, uint32_t maxLength);

} // namespace uni_param

template <uint32_t CAPACITY> class UniParam {
    static_assert(CAPACITY >= 8, "room for every plain type");

public:
    typedef SimpleString<32> Name;

    UniParam(const Name& name, int32_t value) : mName(name) { setValue(value); }
    UniParam(const Name& name, uint32_t value) : mName(name) { setValue(value); }
    UniParam(const Name& name, float value) : mName(name) { setValue(value); }
    UniParam(const Name& name, double value) : mName(name) { setValue(value); }
    UniParam(const Name& name, bool value) : mName(name) { setValue(value); }
    UniParam(const Name& name, const char* text, int32_t len = -1) : mName(name) { setString(text, len); }

    // Stores a plain value (int32_t, uint32_t, float, double, bool) in little-endian order.
    template <class T> void setValue(T value) {
        constexpr uint32_t type = uni_param::typeOf<T>();
        static_assert(type != 0, "not a UniParam value type");
        std::memset(mData, 0, CAPACITY);
        if constexpr (type == ptBool) {
            mData[0] = value ? 1 : 0;
        } else {
            typedef std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t> Bits;
            const Bits bits = std::bit_cast<Bits>(value);
            for (uint32_t i = 0; i < sizeof(T); ++i)
                mData[i] = uint8_t(bits >> (8 * i));
        }
        mDataSize = sizeof(T);
        mType = type;
        mRefused = false;
    }
    // UTF-8 text; len -1 measures it. A text of CAPACITY bytes or more is logged and left empty.
    void setString(const char* text, int32_t len = -1) {
        mDataSize = 0;
        std::memset(mData, 0, CAPACITY);
        createFromString(text, len);
        mType = ptString;
    }
    // UTF-16 text as UTF-16LE bytes; len -1 measures it. Refused like setString when too long.
    void setWString(const char16_t* text, int32_t len = -1) {
        mDataSize = 0;
        std::memset(mData, 0, CAPACITY);
        mType = ptWString;
        mRefused = false;
        if (!text || !*text) return;
        uint32_t n = 0;
        while ((len < 0 || n < uint32_t(len)) && text[n] != 0)
            ++n;
        if ((uint64_t(n) + 1) * 2 > CAPACITY) {
            uni_param::logStringTooLong("setWString", CAPACITY, n, CAPACITY / 2 - 1);
            mRefused = true;
            return;
        }
        for (uint32_t i = 0; i < n; ++i) {
            mData[2 * i] = uint8_t(text[i]);
            mData[2 * i + 1] = uint8_t(text[i] >> 8);
        }
        mDataSize = (n + 1) * 2;
    }
    // Copies the text with its terminator; a null or empty text gives an empty value. A len
    // longer than the text stops at the text's terminator.
    void createFromString(const char* str, int32_t len) {
        mDataSize = 0;
        mRefused = false;
        if (!str || !*str) return;
        const uint32_t length = len >= 0 ? uint32_t(strnlen(str, uint32_t(len))) : uint32_t(strlen(str));
        if (length >= CAPACITY) {
            uni_param::logStringTooLong("createFromString", CAPACITY, length, CAPACITY - 1);
            mRefused = true;
            return;
        }
        std::memcpy(mData, str, length);
        mData[length] = 0;
        mDataSize = length + 1;
    }

    uint32_t getType() const { return mType; }
    // The last text given was refused as too long: the value is empty, not the text.
    bool isRefused() const { return mRefused; }
    const char* getName() const { return mName.c_str(); }
    const uint8_t* getData(uint32_t* size = nullptr) const {
        if (size) *size = mDataSize;
        return mData;
    }
    // At least sizeof(T) value bytes are stored: getValue<T> reads a stored value.
    template <class T> bool holds() const { return mDataSize >= sizeof(T); }
    // The first sizeof(T) value bytes; 0, reported, when fewer are stored (values may come from
    // outside: never fatal).
    template <class T> T getValue() const {
        constexpr uint32_t type = uni_param::typeOf<T>();
        static_assert(type != 0, "not a UniParam value type");
        if (!KIV_REPORT_MSG(holds<T>(), "!\"Data size invalid!\"")) return T(0);
        if constexpr (type == ptBool) {
            return mData[0] != 0;
        } else {
            typedef std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t> Bits;
            Bits bits = 0;
            for (uint32_t i = 0; i < sizeof(T); ++i)
                bits |= Bits(mData[i]) << (8 * i);
            return std::bit_cast<T>(bits);
        }
    }
    // The value bytes as text; empty when they hold no terminated text.
    const char* getString() const {
        return std::memchr(mData, 0, CAPACITY) ? reinterpret_cast<const char*>(mData) : "";
    }
    const char16_t* getWString() const {
        for (uint32_t i = 0; i + 1 < CAPACITY; i += 2)
            if (mData[i] == 0 && mData[i + 1] == 0) return reinterpret_cast<const char16_t*>(mData);
        return u"";
    }
    // The value bytes viewed as a record; null when fewer than sizeof(T) bytes are stored.
    template <class T> T* getPtr() {
        static_assert(sizeof(T) <= CAPACITY && alignof(T) <= 8, "record does not fit the value store");
        const uint32_t ds = mDataSize;
        if (!KIV_ASSERT(ds >= sizeof(T))) return nullptr;
        return reinterpret_cast<T*>(mData);
    }

private:
    uint32_t mType = 0;
    alignas(8) uint8_t mData[CAPACITY];
    uint32_t mDataSize = 0;
    bool mRefused = false;
    Name mName;
};
