// What the native text field tells the user interface's editable text about an edit. The
// platform layer opens the field; the text-edit property implements the listener.
#pragma once

namespace platform {

class TextFieldListener {
public:
    // Editing ended with this final text (UTF-8); byEnter when the player confirmed with Enter.
    virtual void onTextFieldClosed(const char* text, bool byEnter) = 0;
    // The text changed while editing (UTF-8).
    virtual void onTextFieldChanged(const char*) {}
    virtual ~TextFieldListener() = default;
};

} // namespace platform
