// The entry points through which every document read and write goes; the form-specific steps
// are in xml_form.cpp and binary_form.cpp.
#include "native/core/assert.h"
#include "native/core/plist/binary_form.h"
#include "native/core/plist/document.h"
#include "native/core/plist/element.h"
#include "native/core/plist/load_scope.h"
#include "native/core/plist/xml_form.h"

#include <atomic>
#include <optional>

namespace plist {

namespace {
std::atomic<task::CriticalSection*> gLock{nullptr};
} // namespace

task::CriticalSection* form::lock() {
    return gLock.load(std::memory_order_acquire);
}

void form::setLock(task::CriticalSection* section) {
    gLock.store(section, std::memory_order_release);
}

namespace {

// A read that does not come through plist::load is held to its buffer's budget as a load is:
// no document reaches the readers around the count.
struct OwnScope {
    explicit OwnScope(uint32_t bufSize) {
        if (!LoadScope::standing()) scope.emplace(loadBudgetOf(bufSize));
    }
    std::optional<LoadScope> scope;
};

} // namespace

// Nested reads and writes of a container's members run under the outermost call's lock.
Element* readElement(const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, bool isBinary, bool hasName,
                     Allocator* allocator) {
    task::ScopedLock lock(form::lock());
    if (!KIV_REPORT_MSG(buf && bufPos && *bufPos < bufSize, "buf && bufPos < bufSize")) return nullptr;
    const OwnScope counted(bufSize);
    return isBinary ? binary::readElement(buf, bufPos, bufSize, hasName, allocator, 0)
                    : xml::readElement(buf, bufPos, bufSize, hasName, allocator, 0);
}

uint32_t writeElement(const Element* element, uint8_t* buf, bool isBinary, int indent) {
    task::ScopedLock lock(form::lock());
    if (!KIV_ASSERT_MSG(element, "elem")) return 0;
    form::Sink out(buf);
    if (isBinary)
        binary::writeElement(out, element);
    else
        xml::writeElement(out, element, indent);
    return out.result();
}

bool Element::read(const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, bool isBinary) {
    if (!KIV_REPORT_MSG(buf && bufPos && *bufPos <= bufSize, "buf && bufPos < bufSize")) return false;
    const OwnScope counted(bufSize);
    // Members are read at the depths below this element.
    return isBinary ? binary::readValue(this, buf, bufPos, bufSize, int(mDepth))
                    : xml::readValue(this, buf, bufPos, bufSize, int(mDepth));
}

uint32_t Element::write(uint8_t* buf, bool isBinary, int indent) const {
    form::Sink out(buf);
    if (isBinary)
        binary::writeValue(out, this);
    else
        xml::writeValue(out, this, indent);
    return out.result();
}

} // namespace plist
