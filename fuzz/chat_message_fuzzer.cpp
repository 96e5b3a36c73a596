// Fuzzes what a chat peer controls: a received message stanza (attributes and body text) read into
// a message record, opened with the chat key, and a room text run through the word filter. Reading
// and opening must raise no assertion report.
// Input: one flag byte, then fields separated by 0 bytes: body text, displayName_base64, userId,
// _userJID, displayName, version, stanza "from", delay stamp, targetJID (absent when the input
// ends before it).
#include "native/core/assert.h"
#include "native/core/plist/plist.h"
#include "native/network/chat/chat_filter.h"
#include "native/network/chat/chat_message.h"
#include "native/network/chat/impl/strophe_message.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

xmpp_ctx_t* context() {
    static xmpp_ctx_t* ctx = [] {
        xmpp_initialize();
        return xmpp_ctx_new(nullptr, nullptr);
    }();
    return ctx;
}

void setAttribute(xmpp_stanza_t* stanza, const char* name, const std::string& value, bool present) {
    if (present) xmpp_stanza_set_attribute(stanza, name, value.c_str());
}

void abortOnAssert(const char* file, int line, const char* expression, bool) {
    fprintf(stderr, "assertion from peer data: %s:%d '%s'\n", file ? file : "", line,
            expression ? expression : "");
    abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    const uint8_t flags = data[0];
    std::vector<std::string> fields(9);
    size_t field = 0;
    for (size_t i = 1; i < size && field < fields.size(); ++i) {
        if (data[i] == 0)
            ++field;
        else
            fields[field].push_back(static_cast<char>(data[i]));
    }

    xmpp_ctx_t* ctx = context();
    xmpp_stanza_t* stanza = xmpp_stanza_new(ctx);
    xmpp_stanza_t* body = xmpp_stanza_new(ctx);
    xmpp_stanza_t* text = xmpp_stanza_new(ctx);
    xmpp_stanza_set_name(stanza, "message");
    static const char* kTypes[] = {"groupchat", "chat", "error", "normal"};
    xmpp_stanza_set_type(stanza, kTypes[flags & 3]);
    setAttribute(stanza, "from", fields[6], flags & 0x04);
    xmpp_stanza_set_name(body, "body");
    setAttribute(body, "type", (flags & 0x08) ? "system" : "text", true);
    setAttribute(body, "encode", "base64", flags & 0x10);
    setAttribute(body, "displayName_base64", fields[1], flags & 0x20);
    setAttribute(body, "userId", fields[2], true);
    setAttribute(body, "_userJID", fields[3], true);
    setAttribute(body, "displayName", fields[4], true);
    setAttribute(body, "version", fields[5].empty() ? "1" : fields[5], !(flags & 0x40));
    setAttribute(body, "targetJID", fields[8], field >= 8);
    xmpp_stanza_set_text(text, fields[0].c_str());
    xmpp_stanza_add_child(body, text);
    xmpp_stanza_release(text);
    xmpp_stanza_add_child(stanza, body);
    xmpp_stanza_release(body);
    if (flags & 0x80) {
        xmpp_stanza_t* delay = xmpp_stanza_new(ctx);
        xmpp_stanza_set_name(delay, "delay");
        xmpp_stanza_set_attribute(delay, "stamp", fields[7].c_str());
        xmpp_stanza_add_child(stanza, delay);
        xmpp_stanza_release(delay);
    }

    kiv_setAssertObserver(&abortOnAssert);
    chat::AbstractMessageResponse message;
    if (chat::readMessageStanza(ctx, stanza, "me@localhost", "system@localhost", message)) {
        if (message.messageBody.length() > message.messageBody.maxLength()) abort();
        if (chat::decryptMessage(&message, chat::kDefaultMessageKey) &&
            message.messageBody.length() > message.messageBody.maxLength())
            abort();
    }
    kiv_setAssertObserver(nullptr);
    xmpp_stanza_release(stanza);

    // The word filter on the same text, masking or removing by the first flag bit.
    const std::string config =
        std::string("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>words</key>"
                    "<array><string>bad</string><string>ab</string></array>") +
        ((flags & 1) ? "<key>replaceWith</key><string>*</string>" : "") + "</dict></plist>";
    plist::Element* root = plist::load(config.c_str(), static_cast<uint32_t>(config.size() + 1));
    chat::setSwearingFilter(plist::Elem(root));
    plist::Element::release(root);
    chat::_checkForLengthAndSwearing(fields[0].c_str());
    return 0;
}
