/*
 * Tests how sound loaders turn WAV files, IMA ADPCM blocks and raw PCM into sample data, and which
 * error they report when they can't. Input is built byte by byte, so the expected offsets and
 * sizes can be worked out by hand, and it goes in from memory, from files under the temporary data
 * folder, or by pushing. A refused input usually still yields a loader that carries an error code;
 * only an unknown type or a refused path yields null. Loaders are counted and pooled, so a test
 * gives back what it opened with release().
 */
#include "native/media/sound/soundloader.h"

#include "native/core/memory.h"
#include "native/media/sound/soundloaders/pcmsoundloader.h"
#include "native/media/sound/soundloaders/wavsoundloader.h"
#include "tests/native/media/sound/sound_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

namespace soundloader_test {

using namespace sound_test;

// Gives the suite its own name. The engine modules are started and shut down around each test, so
// files written by one test are not seen by the next.
class Loaders : public EngineFixture {};

// Loads bytes from memory (copied) and releases the loader at the end of the scope.
struct Loaded {
    // The copy mode matters: callers pass temporaries such as buildWav(layout), whose bytes are
    // gone once this constructor's statement ends. With a reference mode getData() would then
    // point into freed memory.
    explicit Loaded(const std::string& bytes)
        : loader(SoundLoader::loadFromMemory(const_cast<char*>(bytes.data()), unsigned(bytes.size()),
                                             SoundLoader::ltWAV, SoundLoader::dmCopy)) {}
    // The null check lets a test that asserts on a null loader leave its scope without a crash.
    ~Loaded() {
        if (loader) loader->release();
    }
    // Lets a test call the loader directly on the wrapper. It does not check for null, so test the
    // loader member first where null is possible.
    SoundLoader* operator->() const { return loader; }
    SoundLoader* loader;
};

// Builds one file per row and checks error, size, format and content. The rows cover where the
// data chunk is found and how a wrong chunk size is handled.
TEST_F(Loaders, WavHeaderVariants) {
    const std::string samples = pcm16(sine(100, 2, 1000.0f));
    std::string extra10 = chunk("LIST", std::string(10, 'x'));
    std::string extra9 = chunk("junk", std::string(9, 'y'));
    struct Case {
        const char* what;
        WavLayout layout;
        int error;
        unsigned offset;
        unsigned size;
        int format;
    };
    // Block align follows from the other two fields: 2 channels of 16 bits give 4 bytes, 1 channel
    // of 8 bits gives 1.
    auto layout = [&](uint16_t channels, uint16_t bits, std::string extraChunks = {}, int64_t declared = -1) {
        WavLayout s;
        s.channels = channels;
        s.bits = bits;
        s.blockAlign = uint16_t(channels * bits / 8);
        s.extraChunks = extraChunks;
        s.declaredSize = declared;
        s.data = samples;
        return s;
    };
    // 100 frames of 2 channels and 2 bytes make 400 bytes. The same bytes serve as data in each
    // row, whatever format its header states.
    const unsigned n = unsigned(samples.size());
    // The data starts at 44: 12 bytes of RIFF header, 24 of format chunk, 8 of data chunk header.
    // An extra chunk adds its own 8-byte header and payload, so 10 bytes move it to 62 and 9 bytes
    // to 61, as no pad byte is written. 24 bits load without error but have no known format. In
    // the wrap row, 0xFFFFFFF8 plus the 8-byte header is 0 in 32 bits, so a search adding them
    // that way would stay on the same chunk forever.
    const Case cases[] = {
        {"canonical stereo 16", layout(2, 16), SoundLoader::eNoError, 44, n, SoundLoader::afStereo16},
        {"mono 8", layout(1, 8), SoundLoader::eNoError, 44, n, SoundLoader::afMono8},
        {"stereo 8", layout(2, 8), SoundLoader::eNoError, 44, n, SoundLoader::afStereo8},
        {"mono 16", layout(1, 16), SoundLoader::eNoError, 44, n, SoundLoader::afMono16},
        {"24 bits", layout(2, 24), SoundLoader::eNoError, 44, n, SoundLoader::afUnknown},
        {"extra chunk of 10", layout(2, 16, extra10), SoundLoader::eNoError, 62, n, SoundLoader::afStereo16},
        {"odd chunk of 9, no pad", layout(2, 16, extra9), SoundLoader::eNoError, 61, n,
         SoundLoader::afStereo16},
        {"declared size past the end is cut", layout(2, 16, {}, n + 5000), SoundLoader::eNoError, 44, n,
         SoundLoader::afStereo16},
        {"data of size 0", layout(2, 16, {}, 0), SoundLoader::eInvalidFormat, 0, 0, 0},
        {"no data chunk", layout(2, 16, chunk("abcd", "", 0xFFFFFFF0u)), SoundLoader::eInvalidFormat, 0, 0,
         0},
        {"chunk size wraps", layout(2, 16, chunk("abcd", "", 0xFFFFFFF8u)), SoundLoader::eInvalidFormat, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        const std::string bytes = buildWav(c.layout);
        Loaded loaded(bytes);
        ASSERT_NE(loaded.loader, nullptr) << c.what;
        EXPECT_EQ(loaded->getError(), c.error) << c.what;
        // A failed row has no data to compare; its offset, size and format are only fillers.
        if (c.error != SoundLoader::eNoError) continue;
        EXPECT_EQ(loaded->getDataOffset(), 0u) << c.what; // copied: the offset is dropped
        EXPECT_EQ(loaded->getDataSize(), c.size) << c.what;
        EXPECT_EQ(loaded->getAudioFormat(), c.format) << c.what;
        // Since the reported offset is 0, only comparing the bytes shows that the data was taken
        // from the right place in the file.
        EXPECT_EQ(std::string(static_cast<const char*>(loaded->getData()), loaded->getDataSize()),
                  bytes.substr(c.offset, c.size))
            << c.what;
    }
}

// Header values the loader can't work with give eInvalidData, unlike the eInvalidFormat expected
// above for a file without usable data. The same code is expected for short ADPCM data, raw data
// and a cut header.
TEST_F(Loaders, HeaderFaultsAreInvalidData) {
    struct Case {
        const char* what;
        uint16_t formatTag, channels;
        uint32_t rate;
        uint16_t blockAlign;
    };
    // The ADPCM limit comes from the block header, 4 bytes per channel: with 2 channels a block
    // align of 7 is one byte short of 8.
    const Case cases[] = {
        {"0 channels", 1, 0, 44100, 2},
        {"rate 0", 1, 1, 0, 2},
        {"adpcm block align below 4 x channels", 17, 2, 22050, 7},
        {"adpcm block align 0", 17, 1, 22050, 0},
        {"3 channels", 1, 3, 44100, 6},
        {"6 channels", 1, 6, 44100, 12},
        {"adpcm 3 channels", 17, 3, 22050, 36},
    };
    for (const Case& c : cases) {
        WavLayout layout;
        layout.formatTag = c.formatTag;
        layout.channels = c.channels;
        layout.rate = c.rate;
        layout.blockAlign = c.blockAlign;
        layout.extraChunks = c.formatTag == 17 ? chunk("fact", std::string(4, '\0')) : std::string();
        layout.data = std::string(600, '\x11');
        Loaded loaded(buildWav(layout));
        EXPECT_EQ(loaded->getError(), SoundLoader::eInvalidData) << c.what;
    }
    // ADPCM data shorter than one block header has no sample to decode, whole or streamed.
    struct Short {
        uint16_t channels;
        size_t bytes;
    };
    // One byte and 3 bytes are below the 4-byte mono header, and 7 bytes are below the 8-byte
    // stereo header.
    for (const Short& c : {Short{1, 1}, Short{1, 3}, Short{2, 7}}) {
        WavLayout layout;
        layout.formatTag = 17;
        layout.channels = c.channels;
        layout.rate = 22050;
        layout.blockAlign = uint16_t(256 * c.channels);
        layout.bits = 4;
        // The four zero bytes lengthen the format chunk to 20 bytes, although its size field still
        // says 16. The fact chunk then spans 40 to 51, which puts the data chunk at 52.
        layout.extraChunks = std::string(4, '\0') + chunk("fact", std::string(4, '\0'));
        layout.data = std::string(c.bytes, '\x11');
        const std::string bytes = buildWav(layout);
        Loaded loaded(bytes);
        EXPECT_EQ(loaded->getError(), SoundLoader::eInvalidData) << c.channels << " x " << c.bytes;
        // A file larger than one read is streamed.
        writeData("short.wav", bytes + chunk("junk", std::string(70000, '\0')));
        // The junk chunk comes after the data, so it makes the file big enough to stream without
        // changing the short data. The error must be there straight after open, before a chunk is
        // read.
        SoundLoader* streamed = SoundLoader::open("short", "", file::stData, true);
        ASSERT_NE(streamed, nullptr);
        EXPECT_TRUE(streamed->isStream());
        EXPECT_EQ(streamed->getError(), SoundLoader::eInvalidData) << c.channels << " x " << c.bytes;
        streamed->release();
    }
    // Raw data of more than two channels has no format.
    std::string raw(600, '\0');
    // With dmRef the string keeps ownership of the bytes, so it has to outlive the loader. The
    // stated stereo format does not save a channel count of 3.
    SoundLoader* rawLoader =
        SoundLoader::loadRawFromMemory(raw.data(), unsigned(raw.size()), SoundLoader::ltPCM,
                                       SoundLoader::dmRef, SoundLoader::afStereo16, 3, 16, 44100);
    ASSERT_NE(rawLoader, nullptr);
    EXPECT_EQ(rawLoader->getError(), SoundLoader::eInvalidData);
    rawLoader->release();
    // 35 bytes are too short for the fixed fields.
    const std::string bytes = buildWav(WavLayout{}).substr(0, 35);
    Loaded shortHeader(bytes);
    EXPECT_EQ(shortHeader->getError(), SoundLoader::eInvalidData);
}

// Checks decoded sizes against the block layout: each channel has a 4-byte header holding one
// sample, then two samples per byte.
TEST_F(Loaders, AdpcmBlocksDecodeToTheirSizes) {
    // Mono block align 256: 505 samples, 1,010 bytes; a last block of 132 bytes: 257 samples.
    WavLayout mono;
    // A block of 256 bytes gives 1 + 252 x 2 = 505 samples. The last one, cut to 132 bytes, gives
    // 1 + 128 x 2 = 257.
    mono.formatTag = 17;
    mono.blockAlign = 256;
    mono.bits = 4;
    // The format chunk of IMA ADPCM is 4 bytes longer: the data search starts at 52.
    mono.extraChunks = std::string(4, '\0') + chunk("fact", std::string(4, '\0'));
    mono.data = std::string(256 * 2 + 132, '\0');
    Loaded m(buildWav(mono));
    ASSERT_EQ(m->getError(), SoundLoader::eNoError);
    // The cast holds because Loaded asks for ltWAV. The pointer is used again below, so m must
    // stay in scope until the end of the test.
    auto* wav = static_cast<WAVSoundLoader*>(m.loader);
    EXPECT_EQ(wav->getSamplesPerBlock(), 505u);
    EXPECT_EQ(m->getDataSize(), 2u * 1010 + 514);
    EXPECT_EQ(m->getAudioFormat(), SoundLoader::afMono16);

    // Copying mono keeps the ADPCM tag, the 4 bits and the longer format chunk. In stereo, 504
    // coded bytes are shared by two channels: again 505 frames per block, at 4 bytes each 2,020
    // bytes.
    WavLayout stereo = mono;
    stereo.channels = 2;
    stereo.blockAlign = 512;
    stereo.data = std::string(512 * 3, '\0');
    Loaded s(buildWav(stereo));
    ASSERT_EQ(s->getError(), SoundLoader::eNoError);
    EXPECT_EQ(s->getDataSize(), 3u * 2020);

    // The decoder stops where its destination ends.
    std::vector<uint8_t> dst(1010 + 1009, 0xAB);
    unsigned consumed = 0;
    // Two source blocks need 2,020 bytes but only 2,010 are offered, so just the first block is
    // written. The 0xAB fill shows that no part of the second one was started. A null consumed
    // pointer is accepted.
    const unsigned produced = wav->decode(mono.data.data(), 512, dst.data(), 1010 + 1000, nullptr);
    EXPECT_EQ(produced, 1010u);
    EXPECT_EQ(dst[1010], 0xAB);
    (void)consumed;
}

TEST_F(Loaders, PcmCopiesWhatFits) {
    SoundLoader* loader = SoundLoader::createLoader(SoundLoader::ltPCM);
    ASSERT_NE(loader, nullptr);
    std::string src(100, 'a');
    std::string dst(60, 'b');
    unsigned consumed = 0;
    EXPECT_EQ(loader->decode(src.data(), 100, dst.data(), 60, &consumed), 60u);
    EXPECT_EQ(consumed, 60u);
    EXPECT_EQ(dst, std::string(60, 'a'));
    consumed = 0;
    // Without a destination nothing is copied, and the call reports how much the source would
    // give.
    EXPECT_EQ(loader->decode(src.data(), 100, nullptr, 0, &consumed), 100u);
    EXPECT_EQ(consumed, 100u);
    loader->release();

    // Raw data with a stated format; a bad format is invalid data.
    void* raw = kiv_malloc(400);
    memset(raw, 7, 400);
    // dmOwn hands the block to the loader, so the test does not free it, and that holds for the
    // refused block below as well.
    SoundLoader* pcm = SoundLoader::loadRawFromMemory(raw, 400, SoundLoader::ltPCM, SoundLoader::dmOwn,
                                                      SoundLoader::afMono16, 1, 16, 22050);
    ASSERT_EQ(pcm->getError(), SoundLoader::eNoError);
    EXPECT_EQ(pcm->getDataSize(), 400u);
    EXPECT_EQ(pcm->getFrequency(), 22050u);
    pcm->release();
    void* bad = kiv_malloc(10);
    SoundLoader* refused = SoundLoader::loadRawFromMemory(bad, 10, SoundLoader::ltPCM, SoundLoader::dmOwn,
                                                          SoundLoader::afMono16, 0, 16, 22050);
    EXPECT_EQ(refused->getError(), SoundLoader::eInvalidData);
    refused->release();
}

// Checks how name and folder become a path: a missing extension is added, a slash after the folder
// is optional, and an empty folder means the data root.
TEST_F(Loaders, OpenBuildsPathsAndTypes) {
    const std::string wav = buildWav([] {
        WavLayout s;
        s.data = pcm16(sine(50, 1, 100.0f));
        return s;
    }());
    writeData("media/sfx/boom.wav", wav);
    writeData("boom.wav", wav);
    writeData("media/sfx/LOUD.WAV", wav);
    struct Case {
        const char* name;
        const char* folder;
        int error;
    };
    const Case cases[] = {
        {"boom", "media/sfx", SoundLoader::eNoError},
        {"boom", "media/sfx/", SoundLoader::eNoError},
        {"boom", "", SoundLoader::eNoError},
        {"boom.wav", "media/sfx", SoundLoader::eNoError},
        {"missing", "media/sfx", SoundLoader::eFileNotFound},
    };
    for (const Case& c : cases) {
        SoundLoader* loader = SoundLoader::open(c.name, c.folder, file::stData, false);
        // A missing file still returns a loader, with eFileNotFound set, so it needs a release
        // like the others.
        ASSERT_NE(loader, nullptr) << c.name << " in " << c.folder;
        EXPECT_EQ(loader->getError(), c.error) << c.name << " in " << c.folder;
        EXPECT_STREQ(SoundLoader::getErrorString(loader->getError()), c.error ? "File not found" : "OK");
        loader->release();
    }
    test::LogCapture log;
    test::AssertCapture asserts;
    EXPECT_EQ(SoundLoader::open("boom.ogg", "media/sfx", file::stData, false), nullptr);
    EXPECT_TRUE(log.contains("Couldn't create loader, unknown type ('2')!"));
    // The file exists, yet its upper-case extension is not recognised as a type, so the result is
    // null as for ogg.
    EXPECT_EQ(SoundLoader::open("LOUD.WAV", "media/sfx", file::stData, false), nullptr);
    EXPECT_STREQ(SoundLoader::getErrorString(8), "Unknown error code!");
    EXPECT_STREQ(SoundLoader::getErrorString(3), "File has invalid format");

    // Names from configs and scripts reach the file system only through the checked helper; each
    // of these files exists.
    writeData("media/boom.wav", wav);
    writeData("media/sfx/bo om.wav", wav);
    dir.write("outside.wav", wav);
    const std::string absolute = dataRoot + "/media/sfx";
    const std::string tooLong = std::string(250, 'b') + "/boom";
    // The rows cover parent steps, a space, absolute paths, an empty or single-dot path part, and
    // a name of 255 characters before its extension.
    struct Refused {
        const char* name;
        const char* folder;
    };
    const Refused refused[] = {
        {"../boom", "media/sfx"}, {"boom", "media/sfx/.."},   {"../outside", ""},
        {"bo om", "media/sfx"},   {"boom", absolute.c_str()}, {"/boom", ""},
        {"boom", "media//sfx"},   {"./boom", "media/sfx"},    {tooLong.c_str(), ""},
    };
    for (const Refused& c : refused) {
        // Clearing first makes sure the message found below belongs to this row and not to an
        // earlier one.
        log.clear();
        SoundLoader* loader = SoundLoader::open(c.name, c.folder, file::stData, false);
        EXPECT_EQ(loader, nullptr) << c.name << " in " << c.folder;
        if (loader) loader->release();
        EXPECT_TRUE(log.contains("Couldn't open sound")) << c.name << " in " << c.folder;
    }
    // A refused name is reported in the log only and must not raise an assertion.
    EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(Loaders, StreamsOnlyFilesLargerThanOneRead) {
    // At 2 bytes per frame plus 44 of header the files are 60,044 and 200,044 bytes, one on each
    // side of the 65,536-byte limit.
    for (int frames : {30000, 100000}) {
        WavLayout s;
        s.data = pcm16(sine(frames, 1, 8000.0f));
        const std::string bytes = buildWav(s);
        writeData("music.wav", bytes);
        SoundLoader* loader = SoundLoader::open("music", "", file::stData, true);
        ASSERT_EQ(loader->getError(), SoundLoader::eNoError);
        EXPECT_EQ(loader->isStream(), bytes.size() > 65536) << bytes.size();
        if (loader->isStream()) {
            std::string first;
            // The second round shows that rewind() goes back to the first sample and clears the
            // end state, as looping music needs.
            for (int round = 0; round < 2; ++round) {
                std::string all;
                while (loader->readNextChunk())
                    all.append(static_cast<const char*>(loader->getData()), loader->getDataSize());
                EXPECT_EQ(all, s.data) << round;
                EXPECT_TRUE(loader->isEnd());
                ASSERT_TRUE(loader->rewind());
                EXPECT_FALSE(loader->isEnd());
            }
        }
        loader->release();
    }
}

TEST_F(Loaders, PoolRecyclesAndKeepsEight) {
    std::vector<SoundLoader*> loaders;
    for (int i = 0; i < 9; ++i)
        loaders.push_back(SoundLoader::createLoader(SoundLoader::ltWAV));
    SoundLoader* first = loaders[0];
    // Released in order of creation, so the ninth release is the one that overflows the pool of
    // eight.
    for (SoundLoader* loader : loaders)
        loader->release();
    EXPECT_EQ(SoundLoader::_getPoolSize(), 8u);
    // The first released was deleted; the newest comes back with a count of 1 and a clean state.
    SoundLoader* again = SoundLoader::createLoader(SoundLoader::ltWAV);
    // The first loader no longer exists here; its pointer is only compared, never followed.
    EXPECT_NE(again, first);
    EXPECT_TRUE(std::find(loaders.begin() + 1, loaders.end(), again) != loaders.end());
    EXPECT_EQ(again->getRefCount(), 1);
    EXPECT_EQ(again->getError(), SoundLoader::eNoError);
    EXPECT_EQ(again->getData(), nullptr);
    again->release();
}

// A loader without a file takes its input from pushData() and hands it out through
// readNextChunk(), which returns false once the buffered bytes are used up.
TEST_F(Loaders, PushedDataIsDecodedInChunks) {
    SoundLoader* loader =
        SoundLoader::createStreamed(SoundLoader::ltPCM, SoundLoader::afMono16, 1, 16, 44100);
    ASSERT_EQ(loader->getError(), SoundLoader::eNoError);
    std::string bytes(100000, '\0');
    // A period of 251 does not divide a power of two, so a chunk that is lost, repeated or swapped
    // changes the result.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 251);
    EXPECT_EQ(loader->pushData(bytes.data(), unsigned(bytes.size())), unsigned(bytes.size()));
    EXPECT_EQ(loader->getBufferedSize(), unsigned(bytes.size()));
    std::string out;
    while (loader->readNextChunk())
        out.append(static_cast<const char*>(loader->getData()), loader->getDataSize());
    EXPECT_EQ(out, bytes);
    // A null source adds nothing and returns 0, whatever length is given.
    EXPECT_EQ(loader->pushData(nullptr, 5), 0u);
    loader->release();
    SoundLoader* bad = SoundLoader::createStreamed(SoundLoader::ltPCM, SoundLoader::afMono16, 3, 16, 44100);
    EXPECT_EQ(bad->getError(), SoundLoader::eInvalidData);
    bad->release();
}

} // namespace soundloader_test
