// The XML form is read by a scanner of its own, not an XML parser: it recognises the tags it
// writes by their exact text and moves between elements by searching for the next '<'. Every
// search is bounded by the buffer size, so a document need not end with a zero byte.
#include "native/core/plist/xml_form.h"

#include "native/core/assert.h"
#include "native/core/plist/element.h"
#include "native/core/plist/load_budget.h"
#include "native/tools/base64.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>

namespace plist::xml {

namespace {

constexpr uint32_t kNotFound = UINT32_MAX;

struct Tag {
    std::string_view text;
    int type;
};

// Compared in this order at the start of a value; the first match wins.
constexpr Tag kValueTags[] = {
    {"<true", tBool},      {"<false", tBool},      {"<integer>", tInt}, {"<real>", tFloat}, {"<data>", tData},
    {"<string>", tString}, {"<ustring>", tString}, {"<array>", tArray}, {"<dict>", tDict},
};
constexpr Tag kEmptyTags[] = {{"<array/>", tArray}, {"<dict/>", tDict}};

// Opening and closing texts of each type as written, indexed by type number.
struct Frame {
    std::string_view open;
    std::string_view close;
};
constexpr Frame kFrames[tNum] = {
    {"<", "/>"},
    {"<integer>", "</integer>"},
    {"<real>", "</real>"},
    {"<data>", "</data>"},
    {"<string>", "</string>"},
    {"<array>\n", "</array>"},
    {"<dict>\n", "</dict>"},
};

struct Entity {
    std::string_view text;
    char ch;
};
constexpr Entity kEntities[] = {
    {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};

// ---- scanning ----

uint32_t findByte(const uint8_t* buf, uint32_t bufSize, uint32_t from, uint8_t byte) {
    if (from >= bufSize) return kNotFound;
    const void* at = memchr(buf + from, byte, bufSize - from);
    return at ? uint32_t(static_cast<const uint8_t*>(at) - buf) : kNotFound;
}

// Searched in windows that double from 4 KiB, overlapping by the text's length: a closing tag is
// mostly near, and a search's cost then follows the distance to it, not the rest of the document
// (the sanitizers check a whole searched range at every call).
uint32_t findText(const uint8_t* buf, uint32_t bufSize, uint32_t from, std::string_view text) {
    if (from >= bufSize || text.empty()) return kNotFound;
    uint64_t window = 4096;
    for (uint64_t start = from; start < bufSize; window *= 2) {
        const uint64_t end = std::min<uint64_t>(bufSize, start + window);
        const void* at = memmem(buf + start, size_t(end - start), text.data(), text.size());
        if (at) return uint32_t(static_cast<const uint8_t*>(at) - buf);
        if (end == bufSize) break;
        start = end - std::min<uint64_t>(end - start, text.size() - 1);
    }
    return kNotFound;
}

bool startsWith(const uint8_t* buf, uint32_t bufSize, uint32_t pos, std::string_view text) {
    return pos <= bufSize && bufSize - pos >= text.size() && memcmp(buf + pos, text.data(), text.size()) == 0;
}

// Moves to the first '<' at or after from.
bool moveToNextElem(const uint8_t* buf, uint32_t bufSize, uint32_t from, uint32_t* bufPos) {
    const uint32_t nextElem = findByte(buf, bufSize, from, '<');
    if (!KIV_REPORT_MSG(nextElem != kNotFound, "nextElem")) return false;
    *bufPos = nextElem;
    return true;
}

// Finds closing at or after from, then moves to the first '<' after it.
bool skipPast(const uint8_t* buf, uint32_t bufSize, uint32_t from, std::string_view closing,
              uint32_t* bufPos) {
    const uint32_t nextElem = findText(buf, bufSize, from, closing);
    if (!KIV_REPORT_MSG(nextElem != kNotFound, "nextElem")) return false;
    return moveToNextElem(buf, bufSize, nextElem + uint32_t(closing.size()), bufPos);
}

// ---- text ----

bool isSpace(uint8_t c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isHexDigit(uint8_t c) {
    return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

uint32_t encodeUtf8(uint32_t code, uint8_t* out) {
    if (code < 0x80) {
        out[0] = uint8_t(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = uint8_t(0xC0 | code >> 6);
        out[1] = uint8_t(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = uint8_t(0xE0 | code >> 12);
        out[1] = uint8_t(0x80 | (code >> 6 & 0x3F));
        out[2] = uint8_t(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = uint8_t(0xF0 | code >> 18);
    out[1] = uint8_t(0x80 | (code >> 12 & 0x3F));
    out[2] = uint8_t(0x80 | (code >> 6 & 0x3F));
    out[3] = uint8_t(0x80 | (code & 0x3F));
    return 4;
}

// Decodes the reference that starts at the '&' at p into at most 4 bytes at out. Returns the
// bytes of text it took, or 0 when they are not a reference (the '&' then stands for itself).
// A reference never gives more bytes than its own text.
uint32_t decodeEntity(const uint8_t* p, const uint8_t* end, uint8_t* out, uint32_t* outLen) {
    const size_t left = size_t(end - p);
    for (const Entity& entity : kEntities) {
        if (left >= entity.text.size() && memcmp(p, entity.text.data(), entity.text.size()) == 0) {
            out[0] = uint8_t(entity.ch);
            *outLen = 1;
            return uint32_t(entity.text.size());
        }
    }
    if (left < 4 || p[1] != '#') return 0;
    const bool hex = p[2] == 'x';
    size_t i = hex ? 3 : 2;
    const size_t firstDigit = i;
    uint32_t code = 0;
    for (; i < left; ++i) {
        const uint8_t c = p[i];
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            digit = (c | 0x20) - 'a' + 10;
        else
            break;
        code = code * (hex ? 16 : 10) + digit;
        if (code > 0x10FFFF) return 0;
    }
    if (i == firstDigit || i >= left || p[i] != ';') return 0;
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    *outLen = encodeUtf8(code, out);
    return uint32_t(i + 1);
}

// Replaces the character references of the text; returns the length written, or kNotFound when
// the result does not fit capacity bytes. The result is never longer than the text.
uint32_t unescape(const uint8_t* text, uint32_t length, uint8_t* out, uint32_t capacity) {
    const uint8_t* end = text + length;
    uint32_t written = 0;
    while (text < end) {
        const uint8_t* amp = static_cast<const uint8_t*>(memchr(text, '&', size_t(end - text)));
        const uint32_t run = uint32_t((amp ? amp : end) - text);
        if (run > capacity - written) return kNotFound;
        memcpy(out + written, text, run);
        written += run;
        text += run;
        if (!amp) break;
        uint8_t bytes[4];
        uint32_t count = 1;
        uint32_t used = decodeEntity(text, end, bytes, &count);
        if (!used) {
            bytes[0] = '&';
            count = used = 1;
        }
        if (count > capacity - written) return kNotFound;
        memcpy(out + written, bytes, count);
        written += count;
        text += used;
    }
    return written;
}

std::string_view entityFor(uint8_t c) {
    switch (c) {
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '&':
        return "&amp;";
    case '"':
        return "&quot;";
    case '\'':
        return "&apos;";
    default:
        return {};
    }
}

void putText(form::Sink& out, std::string_view text) {
    out.put(text.data(), text.size());
}

void putEscaped(form::Sink& out, const uint8_t* text, uint32_t length) {
    uint32_t start = 0;
    for (uint32_t i = 0; i < length; ++i) {
        const std::string_view entity = entityFor(text[i]);
        if (entity.empty()) continue;
        out.put(text + start, i - start);
        putText(out, entity);
        start = i + 1;
    }
    out.put(text + start, length - start);
}

// ---- numbers ----

// As the C library's atoi (leading space, a sign, decimal digits), saturated to 32 bits.
int32_t parseInt(const uint8_t* p, const uint8_t* end) {
    while (p < end && isSpace(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t value = 0;
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (value <= INT32_MAX) value = value * 10 + (*p - '0');
    if (negative) value = -value;
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

// The C library's reading of a number too large or too small for from_chars to give.
double parseOutOfRange(const char* begin, const char* end) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // The copy is the load's heap too; past the budget the load is refused and the value unread.
    if (!budget::charge(heapBlockSize(uint64_t(end - begin) + 1))) return 0.0;
    const std::string text(begin, end);
    return strtod_l(text.c_str(), nullptr, cLocale);
}

// As the C library's atof in the C locale (leading space, a sign, decimal or 0x hexadecimal,
// inf and nan), without reading past end.
double parseReal(const char* begin, const char* end) {
    const char* p = begin;
    while (p < end && isSpace(uint8_t(*p)))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    std::chars_format format = std::chars_format::general;
    if (end - p >= 2 && p[0] == '0' && (p[1] | 0x20) == 'x') {
        const char* digits = p + 2;
        const bool hexDigit = digits < end && (isHexDigit(uint8_t(*digits)) || *digits == '.');
        if (!hexDigit) return negative ? -0.0 : 0.0; // "0x" alone reads as the 0 before it
        p = digits;
        format = std::chars_format::hex;
    }
    if (p < end && (*p == '+' || *p == '-')) return 0.0; // from_chars would take a second sign
    double value = 0.0;
    const std::from_chars_result result = std::from_chars(p, end, value, format);
    if (result.ec == std::errc::result_out_of_range) return parseOutOfRange(begin, end);
    if (result.ec != std::errc()) value = 0.0;
    return negative ? -value : value;
}

bool sameFloat(float a, float b) {
    return memcmp(&a, &b, sizeof(a)) == 0 || (std::isnan(a) && std::isnan(b));
}

// Six decimals ("%f") where that reads back as the same float, else nine significant digits,
// which always do.
uint32_t formatReal(float value, char* out, uint32_t capacity) {
    std::to_chars_result result =
        std::to_chars(out, out + capacity, double(value), std::chars_format::fixed, 6);
    if (!sameFloat(float(parseReal(out, result.ptr)), value))
        result = std::to_chars(out, out + capacity, double(value), std::chars_format::general, 9);
    return uint32_t(result.ptr - out);
}

// ---- values ----

bool readString(Data* data, const uint8_t* text, uint32_t length) {
    if (!data->resize(length + 1, false)) return false;
    uint8_t* out = data->getData();
    const uint32_t written = unescape(text, length, out, length);
    out[written] = 0;
    return data->resize(written + 1, false);
}

bool readData(Data* data, const uint8_t* text, uint32_t base64len) {
    if (base64len == 0) return true;
    // Reports a length that is not a multiple of 4; the element then stays empty.
    const uint32_t maxSize = base64_decoded_len(base64len);
    if (base64len % 4) return true;
    if (!data->resize(maxSize, true)) return false;
    // Decoded in parts that fit the decoder's signed sizes; it stops at '=' or a foreign byte.
    constexpr uint32_t kChunk = 1u << 30;
    uint32_t written = 0;
    for (uint32_t done = 0; done < base64len;) {
        const uint32_t part = base64len - done < kChunk ? base64len - done : kChunk;
        const int32_t got = base64_decode(reinterpret_cast<const char*>(text) + done, int32_t(part),
                                          data->getData() + written, maxSize - written);
        written += uint32_t(got);
        done += part;
        if (uint32_t(got) < part / 4 * 3) break;
    }
    return data->resize(written, false);
}

void putBase64(form::Sink& out, const uint8_t* data, uint32_t size) {
    // Whole groups of 3 bytes per part, so the parts join without padding between them.
    constexpr uint32_t kChunk = 3u << 28;
    while (size) {
        const uint32_t part = size < kChunk ? size : kChunk;
        const uint32_t textLen = base64_encoded_len(part);
        if (uint8_t* at = out.take(textLen))
            base64_encode(data, int32_t(part), reinterpret_cast<char*>(at), textLen);
        data += part;
        size -= part;
    }
}

bool readContainer(Array* array, const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, int depth) {
    const bool isDict = array->getType() == tDict;
    const std::string_view closing = kFrames[array->getType()].close;
    uint32_t pos = *bufPos;
    if (!moveToNextElem(buf, bufSize, pos, &pos)) return false;
    while (!startsWith(buf, bufSize, pos, closing)) {
        Element* elem = readElement(buf, &pos, bufSize, isDict, array->getAllocator(), depth + 1);
        if (!KIV_PLIST_HEAP_REPORT(elem, "elem")) return false;
        // A refused load's member may have lost its name to the refusal: the read stops there.
        if (budget::refused()) {
            Element::release(elem);
            return false;
        }
        // A member without a key is dropped, and the read goes on.
        if (isDict && !KIV_REPORT_MSG(elem->getName(), "v && v->getName()")) {
            Element::release(elem);
            continue;
        }
        if (!array->addValue(elem)) {
            Element::release(elem);
            return false;
        }
    }
    return moveToNextElem(buf, bufSize, pos + uint32_t(closing.size()), bufPos);
}

const Tag* matchTag(const uint8_t* buf, uint32_t bufSize, uint32_t pos, const Tag* begin, const Tag* end) {
    for (const Tag* tag = begin; tag != end; ++tag)
        if (startsWith(buf, bufSize, pos, tag->text)) return tag;
    return nullptr;
}

} // namespace

Element* readElement(const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, bool hasName,
                     Allocator* allocator, int depth) {
    if (!KIV_REPORT_MSG(buf && *bufPos < bufSize, "buf && bufPos < bufSize")) return nullptr;
    if (depth >= form::kMaxDepth) {
        budget::refuseForDepth();
        return nullptr;
    }
    uint32_t pos = *bufPos;
    char unescaped[kMaxNameLength + 1];
    const char* name = nullptr;
    uint32_t nameLen = 0;
    if (hasName && startsWith(buf, bufSize, pos, "<key>")) {
        const uint32_t keyEnd = findText(buf, bufSize, pos + 5, "</key>");
        if (keyEnd != kNotFound) {
            const uint8_t* key = buf + pos + 5;
            uint32_t strLen = keyEnd - pos - 5;
            name = reinterpret_cast<const char*>(key);
            if (memchr(key, '&', strLen)) {
                strLen = unescape(key, strLen, reinterpret_cast<uint8_t*>(unescaped), kMaxNameLength);
                name = unescaped;
            }
            if (!KIV_REPORT_MSG(strLen <= kMaxNameLength, "strLen < (sizeof(name)/sizeof(name[0]))"))
                return nullptr;
            nameLen = strLen;
            if (!moveToNextElem(buf, bufSize, keyEnd + 6, &pos)) return nullptr;
        }
    }
    const Tag* tag = matchTag(buf, bufSize, pos, std::begin(kValueTags), std::end(kValueTags));
    if (!tag) {
        const Tag* empty = matchTag(buf, bufSize, pos, std::begin(kEmptyTags), std::end(kEmptyTags));
        if (!KIV_REPORT_MSG(empty, "elemType < tNum")) return nullptr;
        if (!moveToNextElem(buf, bufSize, pos + uint32_t(empty->text.size()), &pos)) return nullptr;
        Element* elem = Element::create(empty->type, name, nameLen, allocator, uint32_t(depth));
        if (!KIV_PLIST_HEAP_REPORT(elem, "elem")) return nullptr;
        *bufPos = pos;
        return elem;
    }
    pos += uint32_t(tag->text.size());
    Element* elem = Element::create(tag->type, name, nameLen, allocator, uint32_t(depth));
    if (!KIV_PLIST_HEAP_REPORT(elem, "elem")) return nullptr;
    if (!readValue(elem, buf, &pos, bufSize, depth)) {
        Element::release(elem);
        return nullptr;
    }
    *bufPos = pos;
    return elem;
}

bool readValue(Element* element, const uint8_t* buf, uint32_t* bufPos, uint32_t bufSize, int depth) {
    const uint32_t pos = *bufPos;
    switch (element->getType()) {
    case tBool:
        // "<true" and "<false" differ in the four bytes before the position.
        static_cast<Bool*>(element)->setValue(pos >= 4 && memcmp(buf + pos - 4, "true", 4) == 0);
        return skipPast(buf, bufSize, pos, "/>", bufPos);
    case tInt: {
        const uint32_t close = findText(buf, bufSize, pos, "</integer>");
        if (!KIV_REPORT_MSG(close != kNotFound, "nextElem")) return false;
        static_cast<Int*>(element)->setValue(parseInt(buf + pos, buf + close));
        return moveToNextElem(buf, bufSize, close + 10, bufPos);
    }
    case tFloat: {
        const uint32_t close = findText(buf, bufSize, pos, "</real>");
        if (!KIV_REPORT_MSG(close != kNotFound, "nextElem")) return false;
        const char* text = reinterpret_cast<const char*>(buf);
        static_cast<Float*>(element)->setValue(float(parseReal(text + pos, text + close)));
        return moveToNextElem(buf, bufSize, close + 7, bufPos);
    }
    case tData:
    case tString: {
        const uint32_t close = findText(buf, bufSize, pos, "</");
        if (!KIV_REPORT_MSG(close != kNotFound, "nextElem")) return false;
        Data* data = static_cast<Data*>(element);
        const bool ok = element->getType() == tString ? readString(data, buf + pos, close - pos)
                                                      : readData(data, buf + pos, close - pos);
        return ok && moveToNextElem(buf, bufSize, close + 2, bufPos);
    }
    case tArray:
    case tDict:
        return readContainer(static_cast<Array*>(element), buf, bufPos, bufSize, depth);
    }
    return false;
}

void writeElement(form::Sink& out, const Element* element, int indent) {
    if (!KIV_ASSERT_MSG(element, "elem")) return;
    const int type = element->getType();
    out.putRepeated('\t', indent);
    putText(out, kFrames[type].open);
    writeValue(out, element, indent);
    if (type == tArray || type == tDict) out.putRepeated('\t', indent);
    putText(out, kFrames[type].close);
}

void writeValue(form::Sink& out, const Element* element, int indent) {
    char number[64];
    switch (element->getType()) {
    case tBool:
        putText(out, static_cast<const Bool*>(element)->getValue() ? "true" : "false");
        return;
    case tInt: {
        const std::to_chars_result result =
            std::to_chars(number, number + sizeof(number), static_cast<const Int*>(element)->getValue());
        out.put(number, size_t(result.ptr - number));
        return;
    }
    case tFloat:
        out.put(number, formatReal(static_cast<const Float*>(element)->getValue(), number, sizeof(number)));
        return;
    case tData: {
        const Data* data = static_cast<const Data*>(element);
        putBase64(out, data->getData(), data->getSize());
        return;
    }
    case tString: {
        const String* string = static_cast<const String*>(element);
        putEscaped(out, string->getData(), string->getLength());
        return;
    }
    case tArray:
    case tDict: {
        const Array* array = static_cast<const Array*>(element);
        const bool isDict = element->getType() == tDict;
        const uint64_t start = out.count();
        const uint32_t count = array->getNumElems();
        for (uint32_t i = 0; i < count; ++i) {
            const Element* elem = array->getValue(i);
            if (isDict) {
                const char* elemName = elem ? elem->getName() : nullptr;
                if (!KIV_ASSERT(elemName)) {
                    out.rewind(start);
                    return;
                }
                out.putRepeated('\t', indent + 1);
                putText(out, "<key>");
                putEscaped(out, reinterpret_cast<const uint8_t*>(elemName), uint32_t(strlen(elemName)));
                putText(out, "</key>\n");
            }
            writeElement(out, elem, indent + 1);
            out.putByte('\n');
        }
        return;
    }
    }
}

} // namespace plist::xml
