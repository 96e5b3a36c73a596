// Generation-checked handles of update logics: targets and bullets name logics that scripts may
// delete. A handle resolves to null once its logic is gone, even when the slot is reused.
#pragma once

#include <cstdint>

class UpdateLogic;

struct LogicHandle {
    uint32_t slot = 0; // 0: none
    uint32_t generation = 0;
    bool isSet() const { return slot != 0; }
    bool operator==(const LogicHandle& other) const = default;
};

namespace logic_handles {

LogicHandle attach(UpdateLogic* logic); // a new slot
void detach(LogicHandle handle);        // every copy of the handle goes dead
UpdateLogic* resolve(LogicHandle handle);

} // namespace logic_handles
