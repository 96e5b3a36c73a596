// The generated sample click: its "sounds" config and WAV file, put where the program's data
// storage holds them, make the template "click", which loads and plays the tone.
#include "native/game/gamesound/single/gamesoundsingle.h"
#include "native/media/sound/soundloader.h"
#include "tests/native/game/gamesound/gamesound_test_util.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <cstdlib>

namespace sample_click_test {

using namespace gamesound_test;

// Both paths are relative and used below the sample folder as well as the data root. The second is
// also the exact text the config has to give as the template's file name.
constexpr const char kSoundsConfig[] = "configs/sounds.plist";
constexpr const char kClickFile[] = "sounds/click.wav";

// Copies the sample files into the data root and parses the copied config. The fixture owns the
// parsed tree; what config() returns refers to it and is valid until TearDown.
class SampleClick : public GameSoundFixture {
protected:
    void SetUp() override {
        GameSoundFixture::SetUp();
        // A fatal assertion in the base SetUp returns only from there, so without this check the
        // copying would go on with a half-built fixture.
        if (HasFatalFailure()) return;
        for (const char* name : {kSoundsConfig, kClickFile}) {
            const std::string bytes = readFile(std::string(KIV_SAMPLE_ART_DIR) + "/" + name);
            ASSERT_FALSE(bytes.empty()) << name;
            writeData(name, bytes);
        }
        const std::string config = readFile(dataRoot + "/" + kSoundsConfig);
        mConfig = plist::load(config.data(), uint32_t(config.size()));
        ASSERT_NE(mConfig, nullptr);
    }
    void TearDown() override {
        plist::Element::release(mConfig);
        GameSoundFixture::TearDown();
    }
    plist::Elem config() const { return plist::Elem(mConfig); }

    plist::Element* mConfig = nullptr;
};

TEST_F(SampleClick, ConfigDefinesTheClickTemplateOverTheFile) {
    test::LogCapture log;
    ASSERT_TRUE(GameSound::loadAll(config().getElement("sounds"), config().getElement("groups")));
    auto* click = dynamic_cast<GameSoundSingleTemplate*>(GameSoundTemplate::get("click"));
    ASSERT_NE(click, nullptr);
    EXPECT_STREQ(click->getFileName(), kClickFile);
    EXPECT_FLOAT_EQ(click->getVolume(), 1.0f);
    EXPECT_EQ(click->getGroup(), nullptr);
    EXPECT_TRUE(GameSoundTemplate::preloadByName("click", false));
    // Capturing began before the load, so a single warning from loading or preloading fails the
    // test.
    EXPECT_EQ(log.text(), "");
}

TEST_F(SampleClick, FileIsAShortMonoPcmTone) {
    SoundLoader* loader = SoundLoader::open(kClickFile, "", file::stData, false);
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->getError(), SoundLoader::eNoError);
    EXPECT_EQ(loader->getChannels(), 1u);
    EXPECT_EQ(loader->getBitsPerSample(), 16u);
    ASSERT_GT(loader->getFrequency(), 0u);
    // Bytes become frames and then seconds, at 2 bytes for a mono 16-bit frame: 4410 bytes at
    // 22,050 Hz would be 2205 frames, or 0.1 s.
    const double seconds = double(loader->getDeclaredDataSize()) / 2.0 / loader->getFrequency();
    EXPECT_GE(seconds, 0.02);
    EXPECT_LE(seconds, 0.2);
    loader->release();
}

TEST_F(SampleClick, PlayingTheTemplateSoundsTheClick) {
    ASSERT_TRUE(GameSound::loadAll(config().getElement("sounds"), config().getElement("groups")));
    ASSERT_TRUE(GameSound::play("click", nullptr));
    // Waiting until nothing plays gets the end of the tone into the recording.
    ASSERT_TRUE(runUntil([] { return GameSound::getNumPlaying() == 0u; }));
    const std::vector<int16_t> out = closeAndRecord();
    const auto [first, last] = signalSpan(out);
    ASSERT_GE(first, 0);
    // A click: heard at once, for a few hundredths of a second, loud enough to notice.
    const double heard = double(last - first) / 44100.0;
    // At 44,100 samples a second the limits allow a span of 882 to 8820 samples.
    EXPECT_GE(heard, 0.02);
    EXPECT_LE(heard, 0.2);
    int peak = 0;
    // The magnitude is taken as int, which has room for the 32768 of the lowest sample.
    for (int16_t s : out)
        peak = std::max(peak, std::abs(int(s)));
    EXPECT_GE(peak, 4000);
}

} // namespace sample_click_test
