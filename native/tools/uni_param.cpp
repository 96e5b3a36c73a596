#include "native/tools/uni_param.h"

#include "native/core/log.h"

namespace uni_param {

void logStringTooLong(const char* member, uint32_t capacity, uint32_t length, uint32_t maxLength) {
    // The log names the instance the text was meant for.
    const SimpleString<64> function("UniParam<%u>::%s", capacity, member);
    kiv_log(elError, __FILE__, function.c_str(), __LINE__,
            "String for UniParam is too long (%d), max len is %d", int(length), int(maxLength));
}

} // namespace uni_param
