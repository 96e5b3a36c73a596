/*
 * Reads and builds plist trees through a bare element pointer whose type is checked before each
 * cast. Reads fall back to the caller's default, or to a null handle that later calls accept in
 * turn, so lookups can be chained without a test at each step. Additions go through one path:
 * made() creates the child apart with its value, then placed() hands it to the container or
 * destroys it. The methods that change the tree are const because only the element pointed to
 * changes, not the handle. Two process-wide switches decide whether a failed read or lookup is
 * also reported.
 */
#include "native/core/plist/elem.h"

#include "native/core/assert.h"
#include "native/core/plist/element.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace plist {

namespace {

// Atomic because handles on any thread read the switches without a lock. They affect reporting
// only: the value returned is the same with them on or off.
std::atomic<bool> gTypeValidation{false};
std::atomic<bool> gCheckForConsistancy{false};

// The switches report without stopping: handles are driven by documents and by scripts.
void reportMismatch() {
    // The condition is the negated switch, so the check fails, and reports, only while that switch
    // is on. The two are tested separately, since either may be on alone.
    KIV_REPORT(!gTypeValidation);
    KIV_REPORT(!gCheckForConsistancy);
}

// Guards the casts to Array below, which serve a Dict too: its members are counted, indexed and
// added through the Array interface.
bool isContainer(const Element* element) {
    return element && (element->getType() == tArray || element->getType() == tDict);
}

// Truncation toward zero that stays defined for values outside the 32-bit range.
int32_t truncateToInt(float value) {
    // NaN compares false with both bounds and would reach the cast, which is undefined for it.
    if (std::isnan(value)) return 0;
    // The bound is 2^31, which a float holds exactly, while INT32_MAX is not representable as one.
    // So 3e9 gives INT32_MAX, -3e9 gives INT32_MIN and -2.7 gives -2.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

} // namespace

void setTypeValidation(bool on) {
    gTypeValidation = on;
}

void setConsistencyCheck(bool on) {
    gCheckForConsistancy = on;
}

int Elem::getType() const {
    if (mElement) return mElement->getType();
    KIV_REPORT(!gCheckForConsistancy);
    return tNum;
}

const char* Elem::getName() const {
    if (mElement) return mElement->getName();
    KIV_REPORT(!gCheckForConsistancy);
    return "";
}

uint32_t Elem::getNumElems() const {
    if (isContainer(mElement)) return static_cast<const Array*>(mElement)->getNumElems();
    KIV_REPORT(!gCheckForConsistancy);
    return 0;
}

Elem Elem::getElementAt(uint32_t index) const {
    if (isContainer(mElement)) {
        const Array* array = static_cast<const Array*>(mElement);
        if (index < array->getNumElems()) return Elem(array->getValue(index));
    }
    KIV_REPORT(!gCheckForConsistancy);
    return Elem();
}

Elem Elem::getElement(const char* name) const {
    Element* elem = nullptr;
    // A null or empty name is never looked up; it counts as a failed lookup.
    if (mElement && mElement->getType() == tDict && name && *name)
        elem = static_cast<const Dict*>(mElement)->getValueByName(name);
    KIV_REPORT(elem != 0 || !gCheckForConsistancy);
    return Elem(elem);
}

Elem Elem::getElementByPath(const char* path) const {
    if (!path) return getElement(path);
    Elem current = *this;
    const char* parsePos = path;
    // Each pass resolves one segment and the last is left for the final return: "network.chat"
    // copies "network" (7 characters), steps into it, then looks up "chat". A missing step makes
    // current invalid and the remaining lookups fail in turn. An empty segment, as in "a..b" or
    // after a trailing dot, also ends in an invalid handle. A key that itself contains a dot
    // cannot be reached this way.
    for (const char* dotPos = strchr(parsePos, '.'); dotPos; dotPos = strchr(parsePos, '.')) {
        char elemName[64];
        const size_t segmentLen = size_t(dotPos - parsePos);
        // Paths come from scripts as well, so an overlong segment only reports.
        if (!KIV_REPORT_MSG(segmentLen < sizeof(elemName) / sizeof(elemName[0]),
                            "dotPos-parsePos < (sizeof(elemName)/sizeof(elemName[0]))"))
            return Elem();
        // The copy supplies the terminator getElement needs, so a segment before a dot may have at
        // most 63 characters. The last segment is used in place and has no such limit.
        memcpy(elemName, parsePos, segmentLen);
        elemName[segmentLen] = 0;
        current = current.getElement(elemName);
        parsePos = dotPos + 1;
    }
    return current.getElement(parsePos);
}

bool Elem::getBool(bool def) const {
    if (mElement && mElement->getType() == tBool) return static_cast<const Bool*>(mElement)->getValue();
    reportMismatch();
    return def;
}

int32_t Elem::getInt(int32_t def) const {
    if (mElement && mElement->getType() == tInt) return static_cast<const Int*>(mElement)->getValue();
    if (mElement && mElement->getType() == tFloat)
        return truncateToInt(static_cast<const Float*>(mElement)->getValue());
    reportMismatch();
    return def;
}

float Elem::getFloat(float def) const {
    if (mElement && mElement->getType() == tFloat) return static_cast<const Float*>(mElement)->getValue();
    // Integers beyond 2^24 may be rounded: 16777217 comes back as 16777216.
    if (mElement && mElement->getType() == tInt) return float(static_cast<const Int*>(mElement)->getValue());
    reportMismatch();
    return def;
}

const char* Elem::getString(const char* def) const {
    const char* str = nullptr;
    if (mElement && mElement->getType() == tString) str = static_cast<const String*>(mElement)->getText();
    // A String whose text is null is treated like a wrong type: it is reported and the default is
    // returned.
    if (str) return str;
    KIV_REPORT(str != 0 || !gTypeValidation);
    KIV_REPORT(str != 0 || !gCheckForConsistancy);
    return def;
}

const void* Elem::getData(int32_t* size) const {
    if (!mElement || mElement->getType() != tData) {
        reportMismatch();
        return nullptr;
    }
    const Data* data = static_cast<const Data*>(mElement);
    if (size) *size = data->getSize() > INT32_MAX ? INT32_MAX : int32_t(data->getSize());
    return data->getData();
}

// The child is created on the container's own allocator and one level below it, so it must go into
// this container and no other. Until it is placed nothing else refers to it, hence the release
// when its value cannot be set.
template <class T, class SetValue> T* Elem::made(const char* name, SetValue setValue) const {
    if (!isContainer(mElement)) {
        reportMismatch();
        return nullptr;
    }
    const size_t nameLength = name ? strlen(name) : 0;
    Element* child =
        Element::create(T::kType, name, nameLength > UINT32_MAX ? UINT32_MAX : uint32_t(nameLength),
                        mElement->getAllocator(), mElement->getDepth() + 1u);
    if (!child) return nullptr;
    if (!setValue(static_cast<T*>(child))) {
        Element::release(child);
        return nullptr;
    }
    return static_cast<T*>(child);
}

// A valid handle here implies that mElement is a container, because made() returns null otherwise;
// the cast relies on that test coming first. destroy() also clears the local handle, so a refused
// member is returned as invalid.
Elem Elem::placed(Elem apart) const {
    // A Dict refuses an unnamed member (no name, or one too long); the new element then goes.
    if (apart.isValid() && !static_cast<Array*>(mElement)->addValue(apart.mElement)) apart.destroy();
    return apart;
}

template <class T, class SetValue> Elem Elem::add(const char* name, SetValue setValue) const {
    // The new member's pieces and the namesake's it replaces are charged as one sum.
    Allocator* arena = isContainer(mElement) ? mElement->getAllocator() : nullptr;
    const bool batched = arena && arena->isKept();
    // The batch opens before made() because creating the child already draws on the arena. Nothing
    // returns between opening and closing, so a failed addition closes its batch too.
    if (batched) arena->openBatch();
    const Elem added = placed(Elem(made<T>(name, setValue)));
    if (batched) arena->closeBatch();
    return added;
}

Elem Elem::dictApart(const char* name) const {
    return Elem(made<Dict>(name, [](Dict*) { return true; }));
}

Elem Elem::addArray(const char* name) const {
    return add<Array>(name, [](Array*) { return true; });
}

Elem Elem::addDict(const char* name) const {
    return add<Dict>(name, [](Dict*) { return true; });
}

Elem Elem::addBool(const char* name, bool value) const {
    return add<Bool>(name, [value](Bool* child) {
        child->setValue(value);
        return true;
    });
}

Elem Elem::addInt(const char* name, int32_t value) const {
    return add<Int>(name, [value](Int* child) {
        child->setValue(value);
        return true;
    });
}

Elem Elem::addFloat(const char* name, float value) const {
    return add<Float>(name, [value](Float* child) {
        child->setValue(value);
        return true;
    });
}

Elem Elem::addString(const char* name, const char* value) const {
    // A null value still adds the member, as a String whose text was never set; only a failing
    // setString drops it.
    return add<String>(name, [value](String* child) { return !value || child->setString(value, -1); });
}

Elem Elem::addData(const char* name, const void* bytes, uint32_t size) const {
    return add<Data>(name, [bytes, size](Data* child) { return child->setData(bytes, size); });
}

void Elem::removeElementAt(uint32_t index) const {
    if (!isContainer(mElement)) return;
    Array* array = static_cast<Array*>(mElement);
    // Indexes come from scripts as well; one past the end changes nothing.
    if (index < array->getNumElems()) array->removeValue(index);
}

void Elem::removeElement(const char* name) const {
    if (!mElement || mElement->getType() != tDict || !name || !*name) return;
    static_cast<Dict*>(mElement)->removeValueByName(name); // a search, not a walk
}

void Elem::destroy() {
    Element::release(mElement);
    mElement = nullptr;
}

std::string elemToString(Elem elem) {
    const Element* element = elem.getElement();
    if (!element) return std::string();
    // Numbers go through a 32-character buffer, as the engine's name strings do.
    char number[32];
    switch (element->getType()) {
    case tBool:
        return static_cast<const Bool*>(element)->getValue() ? "true" : "false";
    case tInt:
        snprintf(number, sizeof(number), "%d", static_cast<const Int*>(element)->getValue());
        return number;
    case tFloat:
        // The largest floats have 39 digits before the point, 46 characters in all, so snprintf
        // cuts them within the integer part.
        snprintf(number, sizeof(number), "%f", double(static_cast<const Float*>(element)->getValue()));
        return number;
    case tData:
        return "[data]";
    case tString: {
        const String* string = static_cast<const String*>(element);
        // Built from the stored length, so a zero byte inside the text does not end it. The null
        // test is needed because std::string cannot be built from a null pointer.
        return string->getText() ? std::string(string->getText(), string->getLength()) : std::string();
    }
    case tArray:
        return "[array]";
    case tDict:
        return "[dict]";
    }
    return std::string();
}

} // namespace plist
