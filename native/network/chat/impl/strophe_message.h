// The XMPP side of the chat message format: a received "body" element read through
// chat::Message, the outgoing message and presence stanzas, and the reading of a received
// message stanza into a message record. Chat thread only (a libstrophe context per thread).
#pragma once

#include "native/network/chat/chat_message.h"
#include "native/network/chat/xmpp.h"

#include <strophe.h>

namespace chat {

// One received "body" element, borrowed from its stanza for the time of the message handler.
class StropheMessage : public Message {
public:
    StropheMessage(xmpp_ctx_t* context, xmpp_stanza_t* body) : mContext(context), mBody(body) {}
    ~StropheMessage() override;
    StropheMessage(const StropheMessage&) = delete;
    StropheMessage& operator=(const StropheMessage&) = delete;
    const char* getText() override; // null when the body has no text
    const char* getAttribute(const char* name) override;

private:
    xmpp_ctx_t* mContext;
    xmpp_stanza_t* mBody;
    char* mText = nullptr; // cached, freed with xmpp_free
};

// A presence to a room (as the sender's user id; joining carries the MUC element) or, with an
// empty "to", the own availability.
xmpp_stanza_t* buildPresenceStanza(xmpp_ctx_t* context, const Presence& presence, const char* userId);
// A message with one "body" child carrying the sender fields as attributes and the record's
// Base64 body as text; "groupchat" to a room, "chat" to a user JID.
xmpp_stanza_t* buildMessageStanza(xmpp_ctx_t* context, const AbstractMessageResponse& record,
                                  bool privateChat, const Credentials& sender);

// Reads a received message stanza; false (logged) when it is skipped: no body, no type, an
// error, a body that fails setup, a sender that differs from the stanza's "from" (the room
// nickname for "groupchat", the bare JID otherwise), or a delay stamp that is not a date.
bool readMessageStanza(xmpp_ctx_t* context, xmpp_stanza_t* stanza, const char* ownJID, const char* systemJID,
                       AbstractMessageResponse& out);

} // namespace chat
