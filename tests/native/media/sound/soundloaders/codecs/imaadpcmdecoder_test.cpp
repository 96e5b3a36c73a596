/*
 * Tests the IMA ADPCM decoder at two levels. The first tests call the sample count and the channel
 * decoder directly on tiny blocks made by hand. The others go through SoundLoader, decoding a file
 * whole and as a stream, and compare the result with sox's decode or with each other. The sox
 * tests need the sox program on the path, and their files end in a short block, which has to
 * decode to its last full word.
 */
#include "native/media/sound/soundloaders/codecs/imaadpcmdecoder.h"

#include "native/media/sound/soundloader.h"
#include "native/media/sound/soundloaders/wavsoundloader.h"
#include "tests/native/media/sound/sound_test_util.h"
#include "tests/support/assert_capture.h"

namespace imaadpcmdecoder_test {

using namespace sound_test;

// A data length of 0 asks for the samples of one block, derived from channels and block align.
TEST(ImaAdpcm, SamplesInCountsBlocks) {
    struct Case {
        unsigned dataLen, channels, blockAlign, samplesPerBlock, expected;
    };
    // A mono block of 1,024 bytes gives 1 + 1,020 x 2 = 2,041. 600 bytes are two blocks of 256 and
    // 88 left over, which add 1 + 84 x 2 = 169. A block smaller than its headers, or a block align
    // of 0, gives 0.
    const Case cases[] = {
        {0, 1, 256, 0, 505},      {0, 2, 512, 0, 505}, {0, 1, 1024, 0, 2041}, {0, 2, 4, 0, 0},
        {0, 1, 132, 0, 257},      {0, 1, 3, 0, 0},     {0, 1, 4, 0, 1},       {600, 1, 256, 505, 1010 + 169},
        {512, 1, 256, 505, 1010}, {0, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imaadpcm::samplesIn(c.dataLen, c.channels, c.blockAlign, c.samplesPerBlock), c.expected)
            << c.dataLen << " " << c.channels << " " << c.blockAlign << " " << c.samplesPerBlock;
}

// Builds one mono block: the first sample in little-endian order, the step index, a zero byte,
// then the same code in both halves of each byte, so their order does not matter. Four bytes hold
// 8 codes, which makes 9 samples with the header's.
std::vector<uint8_t> block(int16_t first, uint8_t index, uint8_t code, int bytes) {
    std::vector<uint8_t> b = {uint8_t(first & 0xFF), uint8_t((first >> 8) & 0xFF), index, 0};
    b.resize(size_t(4 + bytes), uint8_t(code | (code << 4)));
    return b;
}

TEST(ImaAdpcm, DecodeChannelEdges) {
    // The channel decoder is called directly here, without a loader, so the test fills the tables
    // itself first.
    imaadpcm::initTables();
    {
        // Code 7 at index 88 clamps up, code 15 clamps down.
        auto up = block(30000, 88, 7, 4);
        int16_t out[2];
        imaadpcm::decodeChannel(0, 1, up.data(), out, 2, 1);
        EXPECT_EQ(out[1], 32767);
        auto down = block(-30000, 88, 15, 4);
        imaadpcm::decodeChannel(0, 1, down.data(), out, 2, 1);
        EXPECT_EQ(out[1], -32768);
    }
    {
        // All codes 0: +step/8 per sample while the index falls by one down to 0.
        auto zeros = block(0, 3, 0, 4);
        int16_t out[9];
        imaadpcm::decodeChannel(0, 1, zeros.data(), out, 9, 1);
        int expected = 0;
        // The steps from index 3 down are 10, 9, 8 and 7. Divided by 8 in whole numbers they add
        // 1, 1, 1 and 0, so the output climbs to 3 and stays there.
        int index = 3;
        for (int i = 1; i < 9; ++i) {
            expected += imaadpcm::stepTable[index] / 8;
            index = index > 0 ? index - 1 : 0;
            EXPECT_EQ(out[i], expected) << i;
        }
    }
    {
        // count 1 writes only the header sample.
        auto b = block(1234, 0, 7, 4);
        // The 555 marks the place behind the one sample asked for and must survive.
        int16_t out[2] = {0, 555};
        imaadpcm::decodeChannel(0, 1, b.data(), out, 1, 1);
        EXPECT_EQ(out[0], 1234);
        EXPECT_EQ(out[1], 555);
    }
    {
        // An index above 88 is reported once per channel header and decodes as index 0.
        auto bad = block(0, 89, 4, 4);
        auto good = block(0, 0, 4, 4);
        int16_t a[9], b[9];
        test::AssertCapture asserts;
        imaadpcm::decodeChannel(0, 1, bad.data(), a, 9, 1);
        // Checked before the good block is decoded: one report for the header, not one for each of
        // the 8 codes.
        EXPECT_EQ(asserts.count(), 1u);
        EXPECT_TRUE(asserts.has("IMA_ADPCM block initial-state out of range!"));
        imaadpcm::decodeChannel(0, 1, good.data(), b, 9, 1);
        EXPECT_EQ(std::vector<int16_t>(a, a + 9), std::vector<int16_t>(b, b + 9));
    }
}

// IMA ADPCM files made by sox, their last block cut short, against sox's own decode.
struct Fixture {
    const char* name;
    int channels;
    int rate;
    double seconds;
    int blockAlign;
};

// Without this, googletest prints the parameter as raw bytes. It is found by argument lookup, so
// it has to stay in the namespace of Fixture.
inline void PrintTo(const Fixture& f, std::ostream* os) {
    *os << f.name;
}

class SoxFixtures : public EngineFixture, public ::testing::WithParamInterface<Fixture> {
protected:
    // Writes data/<name>.wav and returns the reference PCM.
    std::string make(const Fixture& f) {
        const std::string full = dir.file(std::string(f.name) + "_full.wav");
        // Stereo gets a sweep on one channel and a square wave on the other, so swapped or mixed
        // channels can't pass.
        const std::string synth = f.channels == 1
                                      ? "synth " + std::to_string(f.seconds) + " sine 300-3000"
                                      : "synth " + std::to_string(f.seconds) + " sine 300-3000 square 500";
        EXPECT_TRUE(runCommand("sox -n -r " + std::to_string(f.rate) + " -c " + std::to_string(f.channels) +
                               " -e ima-adpcm " + full + " " + synth + " vol 0.8"));
        const std::string bytes = readFile(full);
        // Bytes 32 and 33 of a WAV file hold the block align. The cut below relies on it being the
        // expected one.
        const uint16_t align = uint16_t(uint8_t(bytes[32]) | (uint8_t(bytes[33]) << 8));
        EXPECT_EQ(align, f.blockAlign);
        const std::string payload = wavData(bytes);
        // Cut the last block in the middle of its coded words.
        const uint32_t cut = uint32_t(payload.size() - f.blockAlign + 4 * f.channels * 17);
        const std::string cutWav = cutData(bytes, cut);
        writeData(std::string(f.name) + ".wav", cutWav);
        const std::string cutPath = dir.file(std::string(f.name) + "_cut.wav");
        dir.write(std::string(f.name) + "_cut.wav", cutWav);
        const std::string raw = dir.file(std::string(f.name) + ".raw");
        // Raw output has no header and is 16-bit little-endian, so it can be compared byte for
        // byte with what the loader returns.
        EXPECT_TRUE(runCommand("sox " + cutPath + " -t raw -e signed-integer -b 16 -L " + raw));
        return readFile(raw);
    }
};

TEST_P(SoxFixtures, WholeAndStreamedDecodesMatchSox) {
    const Fixture& f = GetParam();
    const std::string reference = make(f);
    // make() returns a value and so can't use ASSERT. An empty reference, left when sox did not
    // run, stops the test here.
    ASSERT_FALSE(reference.empty());

    SoundLoader* whole = SoundLoader::open(f.name, "", file::stData, false);
    ASSERT_NE(whole, nullptr);
    ASSERT_EQ(whole->getError(), SoundLoader::eNoError);
    EXPECT_FALSE(whole->isStream());
    EXPECT_EQ(whole->getAudioFormat(), f.channels == 1 ? SoundLoader::afMono16 : SoundLoader::afStereo16);
    EXPECT_EQ(std::string(static_cast<const char*>(whole->getData()), whole->getDataSize()), reference);
    whole->release();

    SoundLoader* streamed = SoundLoader::open(f.name, "", file::stData, true);
    ASSERT_NE(streamed, nullptr);
    ASSERT_EQ(streamed->getError(), SoundLoader::eNoError);
    // The expectation follows the size of the file really written: the large fixtures are
    // streamed, the small ones load whole even when a stream is asked for.
    const bool expectStream = readFile(dir.file(std::string("data/") + f.name + ".wav")).size() > 65536;
    EXPECT_EQ(streamed->isStream(), expectStream);
    if (streamed->isStream()) {
        // The second round checks that rewind() also restarts the decoder, with nothing left over
        // from the first pass.
        for (int round = 0; round < 2; ++round) {
            std::string decoded;
            while (streamed->readNextChunk())
                decoded.append(static_cast<const char*>(streamed->getData()), streamed->getDataSize());
            EXPECT_TRUE(streamed->isEnd());
            EXPECT_EQ(decoded.size(), reference.size()) << round;
            // Compared as a bool so that a mismatch does not print the whole binary string.
            EXPECT_TRUE(decoded == reference) << round;
            ASSERT_TRUE(streamed->rewind());
        }
    }
    streamed->release();
}

// The names become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(MonoAndStereo, SoxFixtures,
                         ::testing::Values(Fixture{"mono_small", 1, 11025, 1.5, 256},
                                           Fixture{"mono_large", 1, 11025, 40.0, 256},
                                           Fixture{"stereo_small", 2, 22050, 0.8, 512},
                                           Fixture{"stereo_large", 2, 22050, 12.0, 512}),
                         [](const auto& info) { return std::string(info.param.name); });

// Block aligns that do not divide the 65,536-byte read: streamed blocks cut by a read wait for
// their rest, so the stream decodes exactly as the whole file.
TEST_F(SoxFixtures, StreamedBlocksStayInSync) {
    // This test runs once, without a parameter, so it must not call GetParam().
    for (uint16_t channels : {uint16_t(1), uint16_t(2)}) {
        WavLayout layout;
        layout.formatTag = 17;
        layout.channels = channels;
        layout.rate = 22050;
        // 65,536 leaves 136 over when divided by 300 and 536 when divided by 1,000. In mono the
        // 250,000 bytes also end in a short block of 100.
        layout.blockAlign = uint16_t(channels == 1 ? 300 : 1000);
        layout.bits = 4;
        layout.extraChunks = std::string(4, '\0') + chunk("fact", std::string(4, '\0'));
        // A fixed seed, set anew for each channel count, gives the same bytes on every run.
        uint32_t seed = 12345;
        for (size_t i = 0; i < 250000; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 23 are taken because the low byte of such a generator repeats after 256
            // steps.
            layout.data.push_back(char(seed >> 16));
        }
        // The third byte of each channel header is the step index. Random values are brought into
        // 0 to 88, for example 200 to 22, so the decoder does not report them. The cast to
        // unsigned comes first, as a negative char would give a negative remainder.
        for (size_t block = 0; block < layout.data.size(); block += layout.blockAlign)
            for (unsigned c = 0; c < channels && block + 4 * c + 2 < layout.data.size(); ++c)
                layout.data[block + 4 * c + 2] = char(uint8_t(layout.data[block + 4 * c + 2]) % 89);
        writeData("sync.wav", buildWav(layout));

        SoundLoader* whole = SoundLoader::open("sync", "", file::stData, false);
        ASSERT_EQ(whole->getError(), SoundLoader::eNoError);
        // Copied before release(), since the data belongs to the loader.
        const std::string expected(static_cast<const char*>(whole->getData()), whole->getDataSize());
        whole->release();
        SoundLoader* streamed = SoundLoader::open("sync", "", file::stData, true);
        ASSERT_EQ(streamed->getError(), SoundLoader::eNoError);
        // If the file were loaded whole, the comparison below would pass without testing any
        // stream.
        ASSERT_TRUE(streamed->isStream());
        std::string decoded;
        while (streamed->readNextChunk())
            decoded.append(static_cast<const char*>(streamed->getData()), streamed->getDataSize());
        streamed->release();
        EXPECT_EQ(decoded.size(), expected.size()) << channels;
        EXPECT_TRUE(decoded == expected) << channels;
    }
}

} // namespace imaadpcmdecoder_test
