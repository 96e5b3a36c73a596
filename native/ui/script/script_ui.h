// The script classes of the interface tree: UIElement, UIListener and one class per property kind
// (UIPImage, UIPButton, UIPBar, UIPScaledBg, UIPScroller, UIPSlider, UIPTouchWall, UIPClipRect,
// UIPScreenResizable, UIPText, UIPTextEdit), and the global UIElement_create.
//
// Values are checked handles: an element or property is attached to scripts when it is pushed and
// detached when it is removed, so a value of a removed element resolves to nothing and its methods
// are refused with the binding's warning, long before the element's memory goes. A listener is
// reachable from scripts only while its owner keeps it attached (luaKiv::attachObject).
#pragma once

#include "native/lua/binding.h"
#include "native/ui/elems/props/uipbar.h"
#include "native/ui/elems/props/uipbutton.h"
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/props/uipscaledbg.h"
#include "native/ui/elems/props/uipscroller.h"
#include "native/ui/elems/props/uipsimple.h"
#include "native/ui/elems/props/uipslider.h"
#include "native/ui/elems/props/uiptext.h"
#include "native/ui/elems/props/uiptextedit.h"
#include "native/ui/elems/uielement.h"

KIV_LUA_CLASS(UIElement, "UIElement");
KIV_LUA_CLASS(UIElement::Listener, "UIListener");
KIV_LUA_CLASS(UIPImage, "UIPImage");
KIV_LUA_CLASS(UIPButton, "UIPButton");
KIV_LUA_CLASS(UIPBar, "UIPBar");
KIV_LUA_CLASS(UIPScaledBg, "UIPScaledBg");
KIV_LUA_CLASS(UIPScroller, "UIPScroller");
KIV_LUA_CLASS(UIPSlider, "UIPSlider");
KIV_LUA_CLASS(UIPTouchWall, "UIPTouchWall");
KIV_LUA_CLASS(UIPClipRect, "UIPClipRect");
KIV_LUA_CLASS(UIPScreenResizable, "UIPScreenResizable");
KIV_LUA_CLASS(UIPText, "UIPText");
KIV_LUA_CLASS(UIPTextEdit, "UIPTextEdit");

namespace ui_script {

// The element as scripts may see it: attached, or null for null and for a removed element.
UIElement* lend(UIElement* element);
// The elements UIElement_create and UIElement.create made in this state and not yet removed.
int getScriptElementCount();
// Removes each element the scripts made since the mark (luaKiv::getStateMark) that sits in no
// tree, with its subtree: what a failed script call made and left unheld.
void removeUnheldElementsSince(uint64_t mark);
// The property attached to scripts while its element lives; null for null or a detached one.
template <class PropType> PropType* lend(PropType* prop) {
    if (!prop || !prop->getOwner()) return nullptr;
    luaKiv::attachObject(static_cast<UIProp*>(prop));
    return prop;
}

} // namespace ui_script
