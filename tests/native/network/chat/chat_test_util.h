// Helpers of the chat tests: message bodies given as attribute tables and plist documents
// written as XML.
#pragma once

#include "native/core/plist/plist.h"
#include "native/network/chat/chat_message.h"

#include <map>
#include <optional>
#include <string>

namespace chat_test {

// A received body made of attributes and an optional text.
class FakeMessage : public chat::Message {
public:
    FakeMessage(std::map<std::string, std::string> attributes, std::optional<std::string> text)
        : mAttributes(std::move(attributes)), mText(std::move(text)) {}
    const char* getText() override { return mText ? mText->c_str() : nullptr; }
    const char* getAttribute(const char* name) override {
        auto it = mAttributes.find(name);
        return it == mAttributes.end() ? nullptr : it->second.c_str();
    }

private:
    std::map<std::string, std::string> mAttributes;
    std::optional<std::string> mText;
};

// A plist document parsed from the XML of its root element.
class PlistDoc {
public:
    explicit PlistDoc(const std::string& rootXml) {
        const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" +
                                 rootXml + "\n</plist>" + '\0';
        mRoot = plist::load(text.data(), static_cast<uint32_t>(text.size()));
    }
    ~PlistDoc() { plist::Element::release(mRoot); }
    PlistDoc(const PlistDoc&) = delete;
    PlistDoc& operator=(const PlistDoc&) = delete;
    plist::Elem root() const { return plist::Elem(mRoot); }

private:
    plist::Element* mRoot = nullptr;
};

inline std::string base64(const std::string& bytes) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const unsigned g = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
        out += {a[g >> 18], a[(g >> 12) & 63], a[(g >> 6) & 63], a[g & 63]};
    }
    if (bytes.size() - i == 1) {
        const unsigned g = uint8_t(bytes[i]) << 16;
        out += {a[g >> 18], a[(g >> 12) & 63], '=', '='};
    } else if (bytes.size() - i == 2) {
        const unsigned g = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
        out += {a[g >> 18], a[(g >> 12) & 63], a[(g >> 6) & 63], '='};
    }
    return out;
}

} // namespace chat_test
