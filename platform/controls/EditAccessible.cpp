#include "platform/controls/EditAccessible.h"

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace pickchar {

namespace {

// The label among `parent`'s descendants whose FocusControl is `control`.
const TLabel* LabelFor(const TWinControl& parent, const TWinControl& control) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        const TControl* child = parent.Controls(i);
        if (const auto* label = dynamic_cast<const TLabel*>(child); label != nullptr && label->FocusControl() == &control) {
            return label;
        }
        if (const auto* inner = dynamic_cast<const TWinControl*>(child)) {
            if (const TLabel* found = LabelFor(*inner, control)) return found;
        }
    }
    return nullptr;
}

// Characters before byte `index` (which lies between two); a byte that is
// no character counts as one.
int CharsBefore(const std::string& text, std::size_t index) {
    return static_cast<int>(TypedCharCount(std::string_view(text).substr(0, index)));
}

// The byte where character `offset` starts (the end beyond the last).
std::size_t ByteOfChar(const std::string& text, int offset) {
    return TypedCharsEnd(text, static_cast<std::size_t>(offset));
}

}  // namespace

TEditAccessible::TEditAccessible(TEdit& edit) : TControlAccessible(edit), FEdit(edit) {}

std::string TEditAccessible::Name() const {
    const TCustomForm* form = GetParentForm(&FEdit);
    const TLabel* label = form != nullptr ? LabelFor(*form, FEdit) : nullptr;
    return label != nullptr ? StripAccelerator(label->Caption()) : std::string();
}

TAccessibleStates TEditAccessible::States() const {
    TAccessibleStates states = TControlAccessible::States();
    states.Include(TAccessibleState::asSingleLine);
    if (!FEdit.ReadOnly()) states.Include(TAccessibleState::asEditable);
    return states;
}

std::string TEditAccessible::Text() const {
    const std::string& text = FEdit.Text();
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = NextTypedChar(text, at);
        if (c == 0 || (c >= 0xDC80 && c <= 0xDCFF)) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(text, start, at - start);
        }
    }
    return out;
}

int TEditAccessible::CaretOffset() const { return CharsBefore(FEdit.Text(), FEdit.FCaret); }

bool TEditAccessible::SetCaretOffset(int offset) { return SetTextSelection(offset, offset); }

bool TEditAccessible::TextSelection(int& start, int& end) const {
    if (FEdit.SelLength() == 0) return false;
    start = CharsBefore(FEdit.Text(), FEdit.SelStart());
    end = CharsBefore(FEdit.Text(), FEdit.SelStart() + FEdit.SelLength());
    return true;
}

// The caret goes to `end`, as after selecting with Shift and the arrows.
bool TEditAccessible::SetTextSelection(int start, int end) {
    if (start < 0 || end < 0 || !Operable(FEdit)) return false;
    Application->SafeDispatch([&] {
        const TEditLine& line = FEdit.Line();
        FEdit.Select(line.StopAtOrBefore(ByteOfChar(FEdit.Text(), start)),
                     line.StopAtOrBefore(ByteOfChar(FEdit.Text(), end)));
    });
    return true;
}

bool TEditAccessible::TextWordAt(int offset, int& start, int& end) const {
    const std::string& text = FEdit.Text();
    const TEditLine& line = FEdit.Line();
    const std::size_t at = ByteOfChar(text, offset);
    // The last word start before the stop after `at`: `at` itself when a
    // word starts there.
    start = CharsBefore(text, line.PrevWordStart(line.NextStop(at)));
    end = CharsBefore(text, line.NextWordStart(at));
    return true;
}

}  // namespace pickchar
