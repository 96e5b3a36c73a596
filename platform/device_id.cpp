#include "platform/device_id.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/tools/encryption.h"
#include "platform/device_facts.h"
#include "platform/local_files.h"

#include <atomic>
#include <cstring>

namespace kiv_win32 {
namespace {

// A valid file holds a short id; anything far larger is not one of ours.
constexpr uint32_t kMaxFileSize = 4096;

std::atomic<int32_t> gDeviceIdKey{kDefaultDeviceIdKey};

// The id stored in the file, or false when the file cannot be read or holds no valid id.
bool readDeviceId(DeviceId& id) {
    uint32_t size = 0;
    void* data = readFileData(kDeviceIdFile, kMaxFileSize, &size);
    if (!data) {
        KIV_LOG_ERROR("Fail to read device ID from file...\n");
        return false;
    }
    int32_t length = 0;
    char* payload = (char*)encryption::xorDecryptMD5(data, size, getDeviceIdKey(), &length);
    kiv_free(data);
    // The id is a text that fits the start record: no zero bytes, at most 63 characters.
    const bool valid = payload && length > 0 && (uint32_t)length <= DeviceId::maxLength() &&
                       strlen(payload) == (size_t)length;
    if (valid)
        id = payload;
    else
        KIV_LOG_ERROR("Fail to read device ID from file... Wrong data!\n");
    kiv_free(payload);
    return valid;
}

void saveDeviceId(const DeviceId& id) {
    int32_t size = 0;
    void* bytes = encryption::xorEncryptMD5(id.c_str(), id.length(), getDeviceIdKey(), &size);
    if (!bytes) {
        KIV_LOG_ERROR("Fail to encrypt device ID!!!\n");
        return;
    }
    if (!writeFileData(kDeviceIdFile, bytes, (uint32_t)size)) KIV_LOG_ERROR("Fail to save device ID!!!\n");
    kiv_free(bytes);
}

} // namespace

void setDeviceIdKey(int32_t key) {
    gDeviceIdKey = key;
}

int32_t getDeviceIdKey() {
    return gDeviceIdKey;
}

DeviceId obtainDeviceId() {
    DeviceId id;
    if (isFileExists(kDeviceIdFile)) readDeviceId(id);
    if (id.empty()) {
        KIV_LOG_INFO("No device ID found, generate new...\n");
        platform::UUIDString uuid;
        generateUUID(uuid);
        if (uuid.empty()) {
            KIV_LOG_ERROR("Fail to generate device ID!!!\n");
            return id;
        }
        id = uuid.c_str();
        saveDeviceId(id);
    }
    KIV_LOG_INFO("DeviceID is '%s'\n", id.c_str());
    return id;
}

} // namespace kiv_win32
