// plist::Elem, the value handle through which the system reads and builds plist trees. It does
// not own its element; every operation accepts an invalid (null) handle and then falls back to
// the caller's default or to a null handle.
#pragma once

#include <cstdint>
#include <string>

namespace plist {

class Element;

// Debugging switches, off unless a caller turns them on: report typed reads of the wrong type,
// and operations on invalid handles or failed lookups.
void setTypeValidation(bool on);
void setConsistencyCheck(bool on);

class Elem {
public:
    Elem() = default;
    explicit Elem(Element* element) : mElement(element) {}

    bool isValid() const { return mElement != nullptr; }
    Element* getElement() const { return mElement; }
    int getType() const;         // tNum for an invalid handle
    const char* getName() const; // null when unnamed, "" for an invalid handle
    uint32_t getNumElems() const;

    Elem getElementAt(uint32_t index) const;       // Dict members in name order
    Elem getElement(const char* name) const;       // a Dict member by its exact key
    Elem getElementByPath(const char* path) const; // Dict keys joined by '.', e.g. "network.chat"

    bool getBool(bool def) const;
    int32_t getInt(int32_t def) const; // a Float truncated toward zero
    float getFloat(float def) const;   // an Int converted
    const char* getString(const char* def) const;
    const void* getData(int32_t* size) const; // a Data element's bytes; *size untouched otherwise

    // New members of an Array (appended) or Dict (placed by name, replacing a namesake); an invalid
    // handle (logged) where the member would sit at kMaxDepth or deeper. Each member is made with
    // its value before it takes its place: when either cannot be had, a namesake stays as it was
    // and the handle is invalid.
    Elem addArray(const char* name) const;
    Elem addDict(const char* name) const;
    Elem addBool(const char* name, bool value) const;
    Elem addInt(const char* name, int32_t value) const;
    Elem addFloat(const char* name, float value) const;
    Elem addString(const char* name, const char* value) const;
    Elem addData(const char* name, const void* bytes, uint32_t size) const;
    // A Dict member filled before it is placed: fill(dict) adds its members while it stands apart
    // from this container, and only when fill returns true does it take its place (over a
    // namesake). Otherwise it goes with what it holds, a namesake stays as it was, and the handle
    // is invalid.
    template <class Fill> Elem addDict(const char* name, Fill&& fill) const {
        Elem made = dictApart(name);
        if (!made.isValid()) return made;
        if (!fill(made)) {
            made.destroy();
            return Elem();
        }
        return placed(made);
    }

    void removeElementAt(uint32_t index) const;
    void removeElement(const char* name) const; // the first Dict member of that name
    // Destroys the element and its subtree; other copies of this handle are left dangling.
    void destroy();

private:
    // A new element of class T, apart, at the depth of this container's members, with its value
    // set by setValue(element) (false: no memory); null when either fails.
    template <class T, class SetValue> T* made(const char* name, SetValue setValue) const;
    template <class T, class SetValue> Elem add(const char* name, SetValue setValue) const;
    Elem dictApart(const char* name) const;
    Elem placed(Elem apart) const; // apart in this container, or gone

    Element* mElement = nullptr;
};

// One element as text: true/false, "%d", "%f" (cut to 31 characters), the text of a String,
// "[data]", "[array]", "[dict]"; "" for an invalid handle.
std::string elemToString(Elem elem);

} // namespace plist
