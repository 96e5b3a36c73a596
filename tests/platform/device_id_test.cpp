#include "platform/device_id.h"

#include "native/core/memory.h"
#include "native/tools/encryption.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace device_id_test {

namespace {

constexpr size_t kIdFileSize = 36 + 33;

class DeviceIdTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(mDir.file("documents")); }
    void TearDown() override { kiv_win32::setDeviceIdKey(kiv_win32::kDefaultDeviceIdKey); }

    std::string file() const { return mDir.read("documents/x"); }
    void writeFile(const std::string& bytes) const { mDir.write("documents/x", bytes); }
    // A file as the program writes it, holding payload.
    std::string sealed(const std::string& payload) const {
        int32_t size = 0;
        void* bytes = encryption::xorEncryptMD5(payload.data(), (uint32_t)payload.size(),
                                                kiv_win32::getDeviceIdKey(), &size);
        std::string out((const char*)bytes, (size_t)size);
        kiv_free(bytes);
        return out;
    }

    test::TempDir mDir;
    test::ScopedChdir mInDir{mDir.path()};
};

TEST_F(DeviceIdTest, FirstStartMakesAndSavesAnId) {
    test::LogCapture log;
    const kiv_win32::DeviceId id = kiv_win32::obtainDeviceId();
    EXPECT_EQ(id.length(), 36u);
    EXPECT_TRUE(log.contains("No device ID found, generate new...\n"));
    EXPECT_TRUE(log.contains(std::string("DeviceID is '") + id.c_str() + "'\n"));
    EXPECT_EQ(file().size(), kIdFileSize);
    EXPECT_EQ(file(), sealed(id.c_str())) << "scrambled digest, zero and the id";
}

TEST_F(DeviceIdTest, NextStartReadsTheSameIdAndWritesNothing) {
    const kiv_win32::DeviceId first = kiv_win32::obtainDeviceId();
    const auto written = std::filesystem::last_write_time(mDir.file("documents/x"));
    const std::string bytes = file();
    test::LogCapture log;
    const kiv_win32::DeviceId second = kiv_win32::obtainDeviceId();
    EXPECT_EQ(second, first);
    EXPECT_FALSE(log.contains("No device ID found"));
    EXPECT_EQ(file(), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(mDir.file("documents/x")), written);
}

TEST_F(DeviceIdTest, ABadFileIsReplacedByANewId) {
    const kiv_win32::DeviceId original = kiv_win32::obtainDeviceId();
    std::string altered = file();
    altered[40] ^= 0x20;
    const std::string tooLong = sealed(std::string(64, 'a')); // does not fit the start record
    const std::string withZero = sealed(std::string("abc\0def", 7));
    const std::string cases[] = {altered, "", "short", std::string(kIdFileSize, '\0'), tooLong, withZero};
    for (const std::string& bytes : cases) {
        writeFile(bytes);
        test::LogCapture log;
        const kiv_win32::DeviceId id = kiv_win32::obtainDeviceId();
        EXPECT_TRUE(log.contains("Fail to read device ID from file... Wrong data!\n")) << bytes.size();
        EXPECT_TRUE(log.contains("No device ID found, generate new...\n"));
        EXPECT_EQ(id.length(), 36u);
        EXPECT_NE(id, original);
        EXPECT_EQ(file(), sealed(id.c_str()));
    }
}

TEST_F(DeviceIdTest, TheLongestIdThatFitsIsKept) {
    const std::string longest(63, 'z');
    writeFile(sealed(longest));
    EXPECT_EQ(std::string(kiv_win32::obtainDeviceId().c_str()), longest);
}

TEST_F(DeviceIdTest, TheKeyIsASetting) {
    kiv_win32::setDeviceIdKey(0x12345678);
    const kiv_win32::DeviceId id = kiv_win32::obtainDeviceId();
    EXPECT_EQ(kiv_win32::obtainDeviceId(), id);
    kiv_win32::setDeviceIdKey(kiv_win32::kDefaultDeviceIdKey);
    test::LogCapture log;
    EXPECT_NE(kiv_win32::obtainDeviceId(), id) << "another key cannot read the file";
    EXPECT_TRUE(log.contains("Wrong data!"));
}

TEST_F(DeviceIdTest, AnIdThatCannotBeSavedIsStillUsed) {
    std::filesystem::remove_all(mDir.file("documents"));
    test::LogCapture log;
    const kiv_win32::DeviceId id = kiv_win32::obtainDeviceId();
    EXPECT_EQ(id.length(), 36u);
    EXPECT_TRUE(log.contains("Fail to save device ID!!!\n"));
    EXPECT_FALSE(std::filesystem::exists(mDir.file("documents")));
}

} // namespace

} // namespace device_id_test
