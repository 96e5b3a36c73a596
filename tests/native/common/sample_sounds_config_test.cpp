// The generated "sounds" config, with the generated folder as the data storage, is the default
// the config module loads: it defines the template "click" over the generated file.
#include "native/common/config.h"
#include "native/core/plist/elem.h"
#include "tests/native/common/content_harness.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

namespace sample_sounds_config_test {

class SampleSoundsConfig : public content_test::StorageFixture {};

TEST_F(SampleSoundsConfig, IsTheDefaultOfTheSoundsConfig) {
    // The generated folder is laid out as the data storage.
    std::filesystem::copy(KIV_SAMPLE_ART_DIR, data,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
    test::LogCapture log;
    config::init();
    int index = -1;
    for (int i = 0; i < config::getNumConfigs(); ++i)
        if (std::strcmp(config::getInfo(i)->name, "sounds") == 0) index = i;
    ASSERT_GE(index, 0);
    const plist::Elem click = config::get(index).getElementByPath("sounds.click");
    const std::string file = click.getElement("single").getString("<none>");
    EXPECT_EQ(file, "sounds/click.wav");
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "/" + file)) << file;
    EXPECT_FALSE(log.contains("Config 'sounds'")) << log.text();
    config::shutdown();
}

} // namespace sample_sounds_config_test
