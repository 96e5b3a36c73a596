#include "native/network/chat/impl/strophe_message.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/tools/base64.h"

#include <cstring>
#include <strings.h>

namespace chat {

namespace {

struct Attribute {
    const char* name;
    const char* value;
};

// Bare part of a JID (before '/') and its resource (after it, null when none).
void splitJID(const char* jid, SimpleString<128>& bare, const char** resource) {
    const char* slash = std::strchr(jid, '/');
    if (slash) {
        bare.assign(jid, static_cast<uint32_t>(slash - jid) < bare.maxLength()
                             ? static_cast<uint32_t>(slash - jid)
                             : bare.maxLength());
        *resource = slash + 1;
    } else {
        bare.assignTruncated(jid);
        *resource = nullptr;
    }
}

// The stanza's sender must be the one the body names: the room nickname is the user id (rooms
// are joined with it), and a direct message comes from the user's own JID.
bool senderMatchesFrom(const char* stanzaType, const char* from, const AbstractMessageResponse& message) {
    if (!from || !*from) return false;
    SimpleString<128> bare;
    const char* resource = nullptr;
    splitJID(from, bare, &resource);
    if (stanzaType && std::strcmp(stanzaType, "groupchat") == 0)
        return resource && !message.userId.empty() && message.userId == resource;
    return !message.userJID.empty() && strcasecmp(bare.c_str(), message.userJID.c_str()) == 0;
}

} // namespace

StropheMessage::~StropheMessage() {
    if (mText) xmpp_free(mContext, mText);
}

const char* StropheMessage::getText() {
    if (!mText) mText = xmpp_stanza_get_text(mBody);
    return mText;
}

const char* StropheMessage::getAttribute(const char* name) {
    return xmpp_stanza_get_attribute(mBody, name);
}

xmpp_stanza_t* buildPresenceStanza(xmpp_ctx_t* context, const Presence& presence, const char* userId) {
    xmpp_stanza_t* stanza = xmpp_stanza_new(context);
    if (!stanza) return nullptr;
    xmpp_stanza_set_name(stanza, "presence");
    if (presence.unavailable == 1) xmpp_stanza_set_type(stanza, "unavailable");
    if (!presence.to.empty()) {
        SimpleString<256> to;
        to.formatTruncated("%s/%s", presence.to.c_str(), userId ? userId : "");
        xmpp_stanza_set_attribute(stanza, "to", to.c_str());
        // Servers create and join rooms only for presences that carry the MUC element.
        if (presence.unavailable != 1) {
            xmpp_stanza_t* muc = xmpp_stanza_new(context);
            if (muc) {
                xmpp_stanza_set_name(muc, "x");
                xmpp_stanza_set_ns(muc, "http://jabber.org/protocol/muc");
                xmpp_stanza_add_child(stanza, muc);
                xmpp_stanza_release(muc);
            }
        }
    }
    return stanza;
}

xmpp_stanza_t* buildMessageStanza(xmpp_ctx_t* context, const AbstractMessageResponse& record,
                                  bool privateChat, const Credentials& sender) {
    xmpp_stanza_t* stanza = xmpp_stanza_new(context);
    xmpp_stanza_t* body = xmpp_stanza_new(context);
    xmpp_stanza_t* text = xmpp_stanza_new(context);
    if (!stanza || !body || !text) {
        if (stanza) xmpp_stanza_release(stanza);
        if (body) xmpp_stanza_release(body);
        if (text) xmpp_stanza_release(text);
        return nullptr;
    }
    xmpp_stanza_set_name(stanza, "message");
    xmpp_stanza_set_type(stanza, privateChat ? "chat" : "groupchat");
    xmpp_stanza_set_attribute(stanza, "to", record.targetJID.c_str());

    const uint32_t nameLen = sender.displayName.length();
    const uint32_t nameBase64Len = base64_encoded_len(nameLen);
    char* nameBase64 = static_cast<char*>(kiv_malloc(nameBase64Len + 1));
    if (nameBase64) {
        base64_encode(sender.displayName.c_str(), static_cast<int32_t>(nameLen), nameBase64, nameBase64Len);
        nameBase64[nameBase64Len] = 0;
    }
    SimpleString<16> version;
    version.format("%d", kChatVersion);
    const Attribute attributes[] = {
        {"type", record.messageType.c_str()},
        {"targetJID", record.targetJID.c_str()},
        {"userId", sender.userId.c_str()},
        {"_userJID", sender.jid.c_str()},
        {"displayName", sender.displayName.c_str()},
        {"customInfo", sender.customInfo.c_str()},
        {"displayName_base64", nameBase64},
        {"version", version.c_str()},
        {"encode", "base64"},
    };
    xmpp_stanza_set_name(body, "body");
    for (const Attribute& a : attributes)
        if (a.value) xmpp_stanza_set_attribute(body, a.name, a.value);
    kiv_free(nameBase64);

    xmpp_stanza_set_text(text, record.messageBody.c_str());
    xmpp_stanza_add_child(body, text);
    xmpp_stanza_release(text);
    xmpp_stanza_add_child(stanza, body);
    xmpp_stanza_release(body);
    return stanza;
}

bool readMessageStanza(xmpp_ctx_t* context, xmpp_stanza_t* stanza, const char* ownJID, const char* systemJID,
                       AbstractMessageResponse& out) {
    xmpp_stanza_t* body = xmpp_stanza_get_child_by_name(stanza, "body");
    if (!body) {
        KIV_LOG_ERROR("Message received but has no 'body' attribute! Skipped...\n");
        return false;
    }
    const char* type = xmpp_stanza_get_type(stanza);
    if (!type) {
        KIV_LOG_ERROR("Message received but has no 'type' attribute! Skipped...\n");
        return false;
    }
    if (std::strcmp(type, "error") == 0) {
        xmpp_stanza_t* error = xmpp_stanza_get_child_by_name(stanza, "error");
        xmpp_stanza_t* errorText = error ? xmpp_stanza_get_child_by_name(error, "text") : nullptr;
        char* detail = errorText ? xmpp_stanza_get_text(errorText) : nullptr;
        KIV_LOG_ERROR(
            "Message received, but 'type' attribute is 'error'! Error is '%s'. Message skipped...\n",
            detail ? detail : "(null)");
        if (detail) xmpp_free(context, detail);
        return false;
    }

    bool ok = false;
    {
        StropheMessage message(context, body);
        ok = out.setup(message, ownJID, systemJID);
    }
    if (!ok) return false;
    const char* from = xmpp_stanza_get_from(stanza);
    out.fromJID.assignTruncated(from ? from : "");
    if (out.messageType != "system" && !senderMatchesFrom(type, from, out)) {
        KIV_LOG_ERROR("Message from '%s' claims the sender '%s' ('%s'); dropped\n", from ? from : "(null)",
                      out.userId.c_str(), out.userJID.c_str());
        return false;
    }
    xmpp_stanza_t* delay = xmpp_stanza_get_child_by_name(stanza, "delay");
    const char* stamp = delay ? xmpp_stanza_get_attribute(delay, "stamp") : nullptr;
    if (stamp && !applyDelayStamp(out, stamp)) {
        KIV_LOG_ERROR("Message from '%s' has the delay stamp '%.64s', which is not a date; dropped\n",
                      from ? from : "(null)", stamp);
        return false;
    }
    return true;
}

} // namespace chat
