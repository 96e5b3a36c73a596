#include "native/core/ledger.h"
#include "native/core/memory.h"
#include "native/media/sound/soundbuffer.h"
#include "native/media/sound/soundsource.h"
#include "tests/native/media/sound/sound_test_util.h"
#include "tests/support/log_capture.h"

namespace sound_ledger_test {

using namespace sound_test;
using ledger::Kept;

uint64_t held() {
    return ledger::charged(Kept::sounds);
}

std::string pcmWav(int frames) {
    WavLayout s;
    s.data = pcm16(sine(frames, 1, 1000.0f));
    return buildWav(s);
}

// Mono IMA ADPCM in blocks of 256 bytes: 505 samples (1,010 bytes) a block.
std::string adpcmWav(int blocks) {
    WavLayout s;
    s.formatTag = 17;
    s.blockAlign = 256;
    s.bits = 4;
    s.extraChunks = std::string(4, '\0') + chunk("fact", std::string(4, '\0'));
    s.data = std::string(size_t(256) * blocks, '\0');
    return buildWav(s);
}

// Every share set by a test is restored.
class SoundLedger : public EngineFixture {
protected:
    void TearDown() override {
        ledger::_setShare(Kept::sounds, 0);
        EngineFixture::TearDown();
    }
};

struct LoadCase {
    const char* name;
    std::string file;
    int mode;
    uint64_t kept;    // what the loader keeps of the samples
    uint64_t samples; // the PCM the device copies
    uint64_t asked;   // what the load asks room for: its copy and the device's as the header gives them
};

// Each load charges what it keeps from its header, with room for the device's copy asked beside
// it; one byte short of both it is refused with one line and holds nothing; the recycled loader
// gives its charge back.
TEST_F(SoundLedger, EachLoadChargesWhatItKeepsFromTheHeader) {
    const std::string pcm = pcmWav(1000);
    const std::string adpcm = adpcmWav(4);
    // The header's decoded size of ADPCM data reads it as one block (2,041 samples for 1,024
    // bytes); the blocks decode to 4 x 505.
    const LoadCase cases[] = {
        {"pcm taken", pcm, SoundLoader::dmOwn, pcm.size(), 2000, pcm.size() + 2000},
        {"pcm copied", pcm, SoundLoader::dmCopy, 2000, 2000, 4000},
        {"pcm referenced", pcm, SoundLoader::dmRef, 0, 2000, 2000},
        {"adpcm decoded", adpcm, SoundLoader::dmCopy, 4082, 4 * 1010, 2 * 4082},
        {"adpcm taken", adpcm, SoundLoader::dmOwn, 4082, 4 * 1010, 2 * 4082},
    };
    test::LogCapture log;
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto load = [&] {
            void* bytes = const_cast<char*>(c.file.data());
            if (c.mode == SoundLoader::dmOwn) {
                bytes = kiv_malloc(unsigned(c.file.size()));
                memcpy(bytes, c.file.data(), c.file.size());
            }
            return SoundLoader::loadFromMemory(bytes, unsigned(c.file.size()), SoundLoader::ltWAV, c.mode);
        };
        const uint64_t before = held();
        SoundLoader* loader = load();
        ASSERT_EQ(loader->getError(), SoundLoader::eNoError);
        EXPECT_EQ(loader->getDataSize(), c.samples);
        EXPECT_EQ(loader->getChargedBytes(), c.kept);
        EXPECT_EQ(held(), before + c.kept);
        loader->release();
        EXPECT_EQ(held(), before);

        ledger::_setShare(Kept::sounds, before + c.asked - 1);
        log.clear();
        loader = load();
        EXPECT_EQ(loader->getError(), SoundLoader::eNoMemory);
        EXPECT_EQ(held(), before);
        EXPECT_EQ(log.countOf("refused"), 1u) << log.text();
        EXPECT_TRUE(log.contains("a sound's samples and their buffer of " + std::to_string(c.asked)))
            << log.text();
        loader->release();
        ledger::_setShare(Kept::sounds, 0);
    }
}

class SoundLedgerDevice : public DeviceFixture {
protected:
    void TearDown() override {
        ledger::_setShare(Kept::sounds, 0);
        DeviceFixture::TearDown();
    }
    SoundManager* manager() { return SoundManager::getInstance(); }
};

// A buffer holds the device's copy for its life, the loader's copy only while it loads; a stream
// holds its chunks and its two device buffers while it plays.
TEST_F(SoundLedgerDevice, BuffersHoldTheDevicesCopyForTheirLife) {
    writeData("a.wav", pcmWav(1000));
    writeData("long.wav", pcmWav(60000));
    const uint64_t before = held();
    SoundSource* source = manager()->createSource("a", nullptr, nullptr, "", false, false);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->getBuffer()->getChargedBytes(), 2000u);
    EXPECT_EQ(held(), before + 2000) << "the loader's copy went with the loader";
    SoundSource* stream = manager()->createSource("long", nullptr, nullptr, "", false, true);
    ASSERT_NE(stream, nullptr);
    const uint64_t chunk = 65536;
    EXPECT_EQ(stream->getBuffer()->getChargedBytes(), 2 * chunk);
    EXPECT_EQ(held(), before + 2000 + 2 * chunk + SoundLoader::kMaxChunks * chunk + chunk)
        << "the stream's buffers, chunks and read buffer";
    stream->release();
    source->release();
    manager()->removeUnusedBuffers(true);
    EXPECT_EQ(held(), before);
}

// Past the share a sound is refused before it is decoded, with the ledger's line only, and the
// sounds already made play on; a kept buffer given up makes room again.
TEST_F(SoundLedgerDevice, SoundsPastTheShareAreRefusedWithOneLine) {
    writeData("big.wav", adpcmWav(400)); // 404,000 bytes decoded
    writeData("other.wav", adpcmWav(400));
    ledger::_setShare(Kept::sounds, held() + 1000000);
    SoundLoader* loader = SoundLoader::open("big", "", file::stData, false);
    ASSERT_TRUE(manager()->preloadBuffer("big", loader, true));
    loader->release();
    test::LogCapture log;
    EXPECT_EQ(manager()->createSource("other", nullptr, nullptr, "", true, false), nullptr);
    EXPECT_EQ(log.countOf("refused"), 1u) << log.text();
    EXPECT_EQ(log.countOf("\n"), 1u) << "the ledger's line alone\n" << log.text();
    EXPECT_FALSE(log.contains("SoundSource")) << "no line of the manager's beside the ledger's";
    EXPECT_FALSE(log.contains("Fail to load sound"));
    SoundSource* big = manager()->createSource("big", nullptr, nullptr, "", true, false);
    ASSERT_NE(big, nullptr) << "the kept buffer plays on";
    big->release();
    manager()->removeBuffer("big");
    SoundSource* other = manager()->createSource("other", nullptr, nullptr, "", false, false);
    ASSERT_NE(other, nullptr);
    other->release();
}

} // namespace sound_ledger_test
