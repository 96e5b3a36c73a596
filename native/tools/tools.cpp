/*
 * Collects small helpers: copying, loading and saving plist trees, hex digests, conversion between
 * UTF-8 and UTF-16, and work on names, texts and angles. The two text converters write to the
 * caller's string or, without one, to a static buffer of their own that the next such call
 * overwrites, so a result from it has to be used or copied first and not shared between threads.
 * Copying a plist recurses between copyPlistElement, which creates and releases elements, and
 * copyValue, which fills them.
 */
#include "native/tools/tools.h"

#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/document.h"
#include "native/core/plist/element.h"
#include "native/tools/md5.h"
#include "native/tools/sha1.h"

#include <utf8.h>

#include <atomic>
#include <cmath>
#include <cstring>

namespace tools {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// U+FFFD, the Unicode replacement character, put by both converters where the input is malformed.
constexpr uint32_t kReplacement = 0xfffd;

// Atomic, so that calls from several threads still draw different numbers.
std::atomic<int> gUniqueNameCounter{0};

// Copies the value part; false when the copy could not get its storage.
bool copyValue(const plist::Element* source, plist::Element* copy) {
    // The casts rely on copyPlistElement having created the copy with the source's own type.
    switch (source->getType()) {
    case plist::tBool:
        static_cast<plist::Bool*>(copy)->setValue(static_cast<const plist::Bool*>(source)->getValue());
        return true;
    case plist::tInt:
        static_cast<plist::Int*>(copy)->setValue(static_cast<const plist::Int*>(source)->getValue());
        return true;
    case plist::tFloat:
        static_cast<plist::Float*>(copy)->setValue(static_cast<const plist::Float*>(source)->getValue());
        return true;
    case plist::tData:
    case plist::tString: { // a String's terminator is part of its bytes
        const plist::Data* data = static_cast<const plist::Data*>(source);
        // Empty data needs no storage, so the new copy is left as it was created and this counts
        // as success.
        return data->getSize() == 0 ||
               static_cast<plist::Data*>(copy)->setData(data->getData(), data->getSize());
    }
    case plist::tArray:
    case plist::tDict: {
        const plist::Array* array = static_cast<const plist::Array*>(source);
        plist::Array* target = static_cast<plist::Array*>(copy);
        const uint32_t count = array->getNumElems();
        // Sized up front, because the members are put in by position below. A null member in the
        // source is skipped and its position stays as resize made it.
        if (!target->resize(count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const plist::Element* member = array->getValue(i);
            if (!member) continue;
            plist::Element* memberCopy = copyPlistElement(member, member->getName(), copy->getAllocator());
            // Members copied so far already sit in the target and go when copyPlistElement
            // releases it.
            if (!memberCopy) return false;
            // Position by position, also for a Dict: the source is already in its order.
            target->replaceAt(memberCopy, i);
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// The copy takes the name given here, while nested members keep their own. It is all or nothing: a
// failure at any depth releases the partial copy at each level on the way up and ends in null.
plist::Element* copyPlistElement(const plist::Element* element, const char* name,
                                 plist::Allocator* allocator) {
    if (!element) return nullptr;
    plist::Element* copy = plist::Element::create(element->getType(), name, allocator);
    if (!copy) return nullptr;
    if (!copyValue(element, copy)) {
        // A kept tree's refused piece said why in its one line, for every level it ends.
        if (!plist::keptRefusalSaid())
            KIV_LOG_ERROR("Couldn't copy plist element '%s'\n", element->getName() ? element->getName() : "");
        plist::Element::release(copy);
        return nullptr;
    }
    return copy;
}

plist::Element* loadPlistFromFile(const char* path, int storage, std::optional<plist::Kept> kept) {
    uint32_t size = 0;
    void* data = file::readData(storage, path, file::Reader::Document, &size, nullptr);
    if (!data) return nullptr;
    plist::Element* root = kept ? plist::load(data, size, *kept) : plist::load(data, size, nullptr);
    // Freed whether or not the load succeeded, so the returned tree must not point into these
    // bytes.
    kiv_free(data);
    return root;
}

bool savePlistToFile(const char* path, int storage, const plist::Element* root, bool binary,
                     std::optional<plist::Kept> kept, uint64_t room) {
    uint32_t size = 0;
    void* buffer = kept ? plist::save(root, binary, &size, *kept, room) : plist::save(root, binary, &size);
    if (!buffer) {
        // A document its load would refuse is said by the save's own line.
        if (!plist::lastSaveRefused()) KIV_LOG_INFO("Couldn't prepare plist for save to %s\n", path);
        return false;
    }
    const bool written = file::writeData(storage, path, file::Reader::Document, buffer, size, binary, false);
    kiv_free(buffer);
    return written;
}

// The common reflected CRC-32: the register starts with all bits set and is inverted at the end,
// so "123456789" gives cbf43926 and an empty input gives 0. The table is rebuilt on each call,
// which costs a little time but leaves no state shared between threads.
uint32_t getCRC32(const void* data, int32_t size) {
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xffffffffu;
    for (int32_t i = 0; i < size; ++i)
        crc = table[(crc ^ p[i]) & 0xff] ^ (crc >> 8);
    return ~crc;
}

void getCRC32Hex(const void* data, int32_t size, SimpleString<9>& out) {
    out.format("%08x", getCRC32(data, size));
}

void getMD5Hex(const void* data, int32_t size, SimpleString<33>& out) {
    MD5State state;
    uint8_t digest[kMD5DigestSize];
    md5Init(&state);
    md5Append(&state, data, size);
    md5Finish(&state, digest);
    out.clear();
    // Two digits for each of the 16 bytes, with leading zeros kept, make 32 characters and fill
    // the 33 of out with the terminator.
    for (uint8_t byte : digest)
        out.appendFormat("%02x", byte);
}

void getSHA1Hex(const void* data, int32_t size, SimpleString<41>& out) {
    uint8_t digest[kSHA1DigestSize];
    char hex[41];
    sha1Calc(data, size, digest);
    sha1ToHex(digest, hex);
    out = hex;
}

namespace detail {
// Builds a flat list of "key|value|" pairs. A success with code 200 and no valid timings gives
// "result|1|network_code|200|"; a code of 0 or less is left out, as are all the timings when they
// are not valid.
SimpleString<512> networkStatsText(bool result, const network_stream::RequestStats& timings,
                                   int networkCode) {
    SimpleString<512> text;
    text.appendFormat("result|%d|", result ? 1 : 0);
    if (networkCode > 0) text.appendFormat("network_code|%d|", networkCode);
    if (timings.valid) {
        const struct {
            const char* key;
            int32_t value;
        } fields[] = {{"ns_lookup", timings.lookup},
                      {"ns_connect", timings.connect},
                      {"ns_app_connect", timings.appConnect},
                      {"ns_pre_transfer", timings.preTransfer},
                      {"ns_start_transfer", timings.startTransfer},
                      {"ns_end_transfer", timings.endTransfer},
                      {"ns_total", timings.total},
                      {"ns_download", timings.downloadSpeed},
                      {"ns_upload", timings.uploadSpeed}};
        for (const auto& field : fields)
            text.appendFormat("%s|%d|", field.key, field.value);
    }
    return text;
}
} // namespace detail

const char16_t* utf8ToWide(const char* text, std::u16string* out) {
    static std::u16string shared;
    std::u16string& result = out ? *out : shared;
    result.clear();
    if (!text) return result.c_str();
    const char* end = text + strlen(text);
    auto inserter = std::back_inserter(result);
    // The unchecked decoder reads as many bytes as a lead byte announces, so malformed text is
    // repaired first rather than read past its end.
    if (utf8::find_invalid(text, end) == end) {
        utf8::unchecked::utf8to16(text, end, inserter);
    } else {
        std::string repaired;
        utf8::unchecked::replace_invalid(text, end, std::back_inserter(repaired), kReplacement);
        utf8::unchecked::utf8to16(repaired.begin(), repaired.end(), inserter);
    }
    return result.c_str();
}

const char* wideToUtf8(const char16_t* text, std::string* out) {
    static std::string shared;
    std::string& result = out ? *out : shared;
    result.clear();
    if (!text) return result.c_str();
    auto inserter = std::back_inserter(result);
    for (const char16_t* p = text; *p; ++p) {
        uint32_t cp = *p;
        // Reading p[1] stays inside the text: after the last unit it is the terminator, which
        // fails the range test.
        if (cp >= 0xd800 && cp <= 0xdbff && p[1] >= 0xdc00 && p[1] <= 0xdfff) {
            // Each half carries ten bits. For d83d de00 this is 0x10000 + (0x3d << 10) + 0x200 =
            // 0x1f600.
            cp = 0x10000 + ((cp - 0xd800) << 10) + (uint32_t(p[1]) - 0xdc00);
            // Skips the low half, which would otherwise be taken for a lone surrogate in the next
            // round.
            ++p;
        } else if (cp >= 0xd800 && cp <= 0xdfff) {
            cp = kReplacement; // a lone surrogate has no UTF-8 form
        }
        inserter = utf8::unchecked::append(cp, inserter);
    }
    return result.c_str();
}

SimpleString<64>& generateUniqueName(SimpleString<64>& out, const char* prefix) {
    // fetch_add returns the old value, so the first name gets 1; without a prefix that is
    // "_noname_1".
    const int number = gUniqueNameCounter.fetch_add(1) + 1;
    // 63 - 8 leaves room for the number.
    if (prefix && strlen(prefix) < 55)
        out.formatTruncated("%s%d", prefix, number);
    else
        out.format("_noname_%d", number);
    return out;
}

const char* getPlatform() {
    return "win32";
}

const char* getBuildName() {
    return "win32";
}

const std::string& getEmptyString() {
    static const std::string empty;
    return empty;
}

// The search starts at the second character, so a leading dot does not count. "a.tar.gz" gives
// ".gz", while ".hidden" and "name" give the start of the text. No dot is therefore reported by
// the text itself, not by null.
const char* findLastDot(const char* text) {
    if (!text || !text[0]) return text;
    const char* dot = strrchr(text + 1, '.');
    return dot ? dot : text;
}

void safeStrncpy(char* dest, const char* src, int size) {
    if (!dest || !src || size <= 0) return;
    strncpy(dest, src, static_cast<size_t>(size));
    // strncpy writes no terminator when the source fills the buffer: with size 4, "abcdef" is cut
    // to "abc" here.
    dest[size - 1] = 0;
}

bool emailIsValid(const char* text) {
    const int length = text ? static_cast<int>(strlen(text)) : 0;
    if (length < 6) return false;
    int lastAt = -1;
    int lastDot = -1;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '@') {
            if (lastAt >= 0 || i == 0 || text[i - 1] == '.') return false;
            lastAt = i;
        } else if (c == '.') {
            if (i == 0 || i >= length - 2 || text[i - 1] == '@' || text[i - 1] == '.') return false;
            lastDot = i;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
                     c == '-')) {
            return false;
        }
    }
    // Dots before the '@' also set lastDot, so the comparison asks for one after it: "a.b@cdef" is
    // refused.
    return lastAt >= 0 && lastDot > lastAt;
}

// Degrees from the positive x axis towards positive y, between -180 and 180: (0, 1) gives 90 and
// (0, -1) gives -90. The length of v does not matter.
float getAngle(const math::Vec2& v) {
    return std::atan2(v.y, v.x) * 180.0f / kPi;
}

float getAngleRad(const math::Vec2& v) {
    return std::atan2(v.y, v.x);
}

// The reverse of getAngle, giving a vector of length 1: 90 gives about (0, 1).
math::Vec2 getDirection(float degrees) {
    return getDirectionRad(degrees / 180.0f * kPi);
}

math::Vec2 getDirectionRad(float radians) {
    return math::Vec2(std::cos(radians), std::sin(radians));
}

} // namespace tools
