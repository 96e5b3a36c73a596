// What the chat does to every message text: the room filter (length limit and listed words) and
// the protection of bodies (a signature of the sender in front of the text, the whole encrypted
// with the chat key).
#pragma once

#include "native/core/plist/elem.h"

#include <cstdint>

namespace chat {

struct AbstractMessageResponse;

constexpr int kMaxFilteredChars = 1024; // UTF-16 characters a room message keeps
constexpr int kMaxSealedPlain = 1024;   // bytes of signature and text that are sealed
constexpr int kSignatureChars = 8;
// The chat key every client shares (bodies come back through the server's history).
constexpr uint32_t kDefaultMessageKey = 0x6b1f3ac5u;

// The chat key used for sealing and opening; a setting, kDefaultMessageKey until changed.
uint32_t getMessageKey();
void setMessageKey(uint32_t key);

// Loads "words", "delimeters" and "replaceWith" from the swearing config's root dictionary.
void setSwearingFilter(plist::Elem config);
// Resets the word list, delimiters (space, comma, full stop) and replacement character.
void resetSwearingFilter();
// The text cut to 1024 UTF-16 characters with listed words masked or removed; UTF-8 in the
// shared buffer of tools::wideToUtf8, valid until its next use. Main thread only.
const char* _checkForLengthAndSwearing(const char* text);

// Signature (8 lowercase hex digits of the CRC-32 of the three fields joined) of a sender.
void senderSignature(const char* userId, const char* jid, const char* displayName,
                     char out[kSignatureChars + 1]);
// The sealed body of text from that sender, kiv_malloc'd (release with kiv_free); its size in
// outSize. Null on failure.
char* sealMessage(const char* text, const char* userId, const char* jid, const char* displayName,
                  int* outSize, uint32_t key);
// Opens message->messageBody in place; false (logged) when it cannot be opened or its signature
// does not match the record's sender fields.
bool decryptMessage(AbstractMessageResponse* message, uint32_t key);

} // namespace chat
