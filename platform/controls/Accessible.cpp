#include "platform/controls/Accessible.h"

#include "platform/controls/Controls.h"

namespace pickchar {

namespace {
TAccessibilityBridge* Bridge = nullptr;
}  // namespace

TAccessibilityBridge* AccessibilityBridge() { return Bridge; }
void SetAccessibilityBridge(TAccessibilityBridge* bridge) { Bridge = bridge; }

TAccessible::~TAccessible() {
    if (Bridge != nullptr) Bridge->Destroyed(*this);
}

int TAccessible::IndexInParent() const {
    const TAccessible* parent = Parent();
    if (parent == nullptr) return -1;
    for (int i = 0, n = parent->ChildCount(); i < n; ++i) {
        if (parent->Child(i) == this) return i;
    }
    return -1;
}

// As DrawText shows a caption: "&&" is one '&', a single '&' marks the
// next character and is not shown.
std::string StripAccelerator(const std::string& caption) {
    std::string out;
    out.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) ++i;
        out += caption[i];
    }
    return out;
}

std::string AcceleratorBinding(const std::string& caption) {
    const char32_t accel = AccelChar(caption);
    // The keyboard matches every character without regard to case; ASCII
    // letters are named in lower case, others as the caption writes them.
    // '&' itself comes only from "&&", which marks nothing on the screen; a
    // control character or a byte that is no character names no key.
    if (accel <= ' ' || accel == 0x7F || accel == '&' || (accel >= 0xDC80 && accel <= 0xDCFF)) return {};
    const char32_t c = (accel >= 'A' && accel <= 'Z') ? accel + 32 : accel;
    return "<Alt>" + TypedCharBytes(c);
}

}  // namespace pickchar
