#include "native/network/chat/chat_filter.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/network/chat/chat_message.h"
#include "native/tools/encryption.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace chat {

namespace {

constexpr size_t kMaxWordChars = 31;
const std::u16string kDefaultDelimiters = u" ,.";

std::vector<std::u16string> gSwearWords;
std::u16string gDelimiters = kDefaultDelimiters;
char16_t gReplaceChar = 0;
uint32_t gMessageKey = kDefaultMessageKey;

bool isDelimiter(char16_t c) {
    return gDelimiters.find(c) != std::u16string::npos;
}

// Applies one listed word to the matching copy m and the result o (both of length n).
void filterWord(const std::u16string& word, char16_t* m, char16_t* o, size_t& n) {
    const size_t len = word.size();
    size_t p = 0;
    while (p < n) {
        const std::u16string_view haystack(m, n);
        const size_t f = haystack.find(word, p);
        if (f == std::u16string_view::npos) return;
        const bool alone = (f == 0 || isDelimiter(m[f - 1])) && (f + len == n || isDelimiter(m[f + len]));
        if (!alone) {
            p = f + len;
        } else if (gReplaceChar) {
            for (size_t i = f; i < f + len; ++i)
                m[i] = o[i] = gReplaceChar;
            p = f + len;
        } else {
            std::memmove(m + f, m + f + len, (n - f - len) * sizeof(char16_t));
            std::memmove(o + f, o + f + len, (n - f - len) * sizeof(char16_t));
            n -= len;
        }
    }
}

} // namespace

uint32_t getMessageKey() {
    return gMessageKey;
}

void setMessageKey(uint32_t key) {
    gMessageKey = key;
}

void resetSwearingFilter() {
    gSwearWords.clear();
    gReplaceChar = 0;
    gDelimiters = kDefaultDelimiters;
}

void setSwearingFilter(plist::Elem config) {
    resetSwearingFilter();
    std::u16string wide;
    const plist::Elem words = config.getElement("words");
    for (uint32_t i = 0; i < words.getNumElems(); ++i) {
        tools::utf8ToWide(words.getElementAt(i).getString(""), &wide);
        if (!wide.empty()) gSwearWords.push_back(wide.substr(0, kMaxWordChars));
    }
    tools::utf8ToWide(config.getElement("delimeters").getString(""), &wide);
    if (!wide.empty()) gDelimiters = wide.substr(0, kMaxWordChars);
    tools::utf8ToWide(config.getElement("replaceWith").getString(""), &wide);
    if (!wide.empty()) gReplaceChar = wide[0];
}

const char* _checkForLengthAndSwearing(const char* text) {
    const char16_t* wide = tools::utf8ToWide(text);
    size_t n = std::char_traits<char16_t>::length(wide);
    if (n > static_cast<size_t>(kMaxFilteredChars)) {
        KIV_LOG_WARNING("Message is too long (%d), cutting to (%d)...\n!", static_cast<int>(n),
                        kMaxFilteredChars);
        n = kMaxFilteredChars;
    }
    char16_t m[kMaxFilteredChars + 1];
    char16_t o[kMaxFilteredChars + 1];
    std::memcpy(m, wide, n * sizeof(char16_t));
    std::memcpy(o, wide, n * sizeof(char16_t));

    if (!gSwearWords.empty()) {
        for (size_t i = 0; i < n; ++i)
            if (m[i] >= u'A' && m[i] <= u'Z') m[i] = static_cast<char16_t>(m[i] - u'A' + u'a');
        for (const std::u16string& word : gSwearWords)
            filterWord(word, m, o, n);
    }
    o[n] = 0;
    return tools::wideToUtf8(o);
}

void senderSignature(const char* userId, const char* jid, const char* displayName,
                     char out[kSignatureChars + 1]) {
    SimpleString<512> joined;
    joined.appendTruncated(userId ? userId : "");
    joined.appendTruncated(jid ? jid : "");
    joined.appendTruncated(displayName ? displayName : "");
    SimpleString<9> hex;
    tools::getCRC32Hex(joined.c_str(), static_cast<int32_t>(joined.length()), hex);
    std::memcpy(out, hex.c_str(), kSignatureChars + 1);
}

char* sealMessage(const char* text, const char* userId, const char* jid, const char* displayName,
                  int* outSize, uint32_t key) {
    char plain[kMaxSealedPlain];
    senderSignature(userId, jid, displayName, plain);
    const char* body = text ? text : "";
    uint32_t len = static_cast<uint32_t>(std::strlen(body));
    if (len > kMaxSealedPlain - kSignatureChars)
        len = simple_string::fitLength(body, kMaxSealedPlain - kSignatureChars);
    std::memcpy(plain + kSignatureChars, body, len);
    int32_t sealedSize = 0;
    void* sealed = encryption::xorEncryptCRC32(plain, kSignatureChars + len, key, &sealedSize);
    if (outSize) *outSize = sealed ? sealedSize : 0;
    return static_cast<char*>(sealed);
}

bool decryptMessage(AbstractMessageResponse* message, uint32_t key) {
    if (!KIV_ASSERT(message)) return false;
    int32_t size = 0;
    char* plain = static_cast<char*>(
        encryption::xorDecryptCRC32(message->messageBody.c_str(), message->messageBody.length(), key, &size));
    if (!plain) {
        KIV_LOG_ERROR("Failed to decrypt incoming message! Type is '%s'.", message->messageType.c_str());
        return false;
    }
    bool opened = false;
    if (size - kSignatureChars < 1) {
        KIV_LOG_ERROR("Failed to decrypt incoming message! Invalid length!");
    } else {
        char expected[kSignatureChars + 1];
        senderSignature(message->userId, message->userJID, message->displayName, expected);
        if (std::memcmp(expected, plain, kSignatureChars) == 0) {
            uint32_t messageSz = static_cast<uint32_t>(size - kSignatureChars);
            if (messageSz > message->messageBody.maxLength()) {
                KIV_LOG_ERROR("Decrypted message of %u bytes cut to %u\n", messageSz,
                              message->messageBody.maxLength());
                messageSz = message->messageBody.maxLength();
            }
            message->messageBody.assign(plain + kSignatureChars, messageSz);
            opened = true;
        } else {
            KIV_LOG_ERROR("Failed to decrypt incoming message! Signature is invalid!");
        }
    }
    kiv_free(plain);
    return opened;
}

} // namespace chat
