// The add operations of the game-server argument list.
#include "proto/gs_protocol.pb.h"

#include "native/core/assert.h"
#include "native/core/log.h"

#include <cstring>
#include <string>

namespace gs_protocol {

KeyValues::KeyValues(const char* text, char separator) : KeyValues() {
    addPairs(text, separator);
}

void KeyValues::addString(const char* key, const char* value) {
    if (!key || !value) {
        KIV_LOG_ERROR("KeyValues: null key or value refused\n");
        return;
    }
    addRaw(key, static_cast<uint32_t>(std::strlen(key)), value, static_cast<uint32_t>(std::strlen(value)));
}

void KeyValues::addData(const char* key, const void* data, int size) {
    if (!key || size < 0 || (size > 0 && !data)) {
        KIV_LOG_ERROR("KeyValues: invalid data for key '%s' refused\n", key ? key : "");
        return;
    }
    addRaw(key, static_cast<uint32_t>(std::strlen(key)), data, static_cast<uint32_t>(size));
}

void KeyValues::addWideString(const char* key, const char16_t* text) {
    if (!key || !text) {
        KIV_LOG_ERROR("KeyValues: null key or text refused\n");
        return;
    }
    std::string bytes;
    for (const char16_t* unit = text; *unit != 0; ++unit) {
        bytes.push_back(static_cast<char>(*unit & 0xFF));
        bytes.push_back(static_cast<char>((*unit >> 8) & 0xFF));
    }
    addRaw(key, static_cast<uint32_t>(std::strlen(key)), bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void KeyValues::addMessage(const char* key, const ::google::protobuf::MessageLite& message) {
    // The runtime's encoder stops the program on an incomplete message; refuse it here instead.
    if (!key || !KIV_ASSERT_MSG(message.IsInitialized(), "message.IsInitialized()")) {
        KIV_LOG_ERROR("KeyValues: incomplete message '%s' refused\n", message.GetTypeName().c_str());
        return;
    }
    std::string bytes;
    if (!message.SerializeToString(&bytes)) {
        KIV_LOG_ERROR("KeyValues: couldn't encode message '%s'\n", message.GetTypeName().c_str());
        return;
    }
    addRaw(key, static_cast<uint32_t>(std::strlen(key)), bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void KeyValues::addRaw(const void* key, uint32_t keyLength, const void* data, uint32_t dataLength) {
    if ((keyLength > 0 && !key) || (dataLength > 0 && !data)) {
        KIV_LOG_ERROR("KeyValues: null key or data refused\n");
        return;
    }
    KeyValue* pair = add_values();
    pair->set_key(keyLength > 0 ? static_cast<const char*>(key) : "", keyLength);
    pair->set_value(dataLength > 0 ? data : "", dataLength);
}

void KeyValues::addPairs(const char* text, char separator) {
    if (!KIV_ASSERT(separator != 0)) return;
    while (text) {
        const char* keyEnd = std::strchr(text, separator);
        if (!keyEnd) return;
        const char* value = keyEnd + 1;
        const char* valueEnd = std::strchr(value, separator);
        const size_t valueLength = valueEnd ? static_cast<size_t>(valueEnd - value) : std::strlen(value);
        addRaw(text, static_cast<uint32_t>(keyEnd - text), value, static_cast<uint32_t>(valueLength));
        if (!valueEnd) return;
        text = valueEnd + 1;
    }
}

void KeyValues::clear() {
    Clear();
}

bool KeyValues::isEmpty() const {
    return values_size() == 0;
}

} // namespace gs_protocol
