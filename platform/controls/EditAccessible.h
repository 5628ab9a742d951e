#pragma once
// The edit box as assistive technology sees it: a text entry, editable
// unless read-only, named by the label whose FocusControl it is, with its
// text, caret and selection counted in characters.

#include <string>

#include "platform/controls/ControlAccessible.h"
#include "platform/core/Export.h"

namespace pickchar {

class TEdit;

class PICKCHAR_API TEditAccessible : public TControlAccessible {
public:
    explicit TEditAccessible(TEdit& edit);

    TAccessibleRole Role() const override { return TAccessibleRole::arText; }
    // The text is no name: the label that leads to the box is.
    std::string Name() const override;
    TAccessibleStates States() const override;
    TAccessibleFacets Facets() const override { return {TAccessibleFacet::afText}; }
    // Well-formed: each byte that is no character, and a zero byte, as U+FFFD.
    std::string Text() const override;
    int CaretOffset() const override;
    bool SetCaretOffset(int offset) override;
    bool TextSelection(int& start, int& end) const override;
    bool SetTextSelection(int start, int end) override;
    // The box's own word stops, where Ctrl with the arrows moves.
    bool TextWordAt(int offset, int& start, int& end) const override;

private:
    TEdit& FEdit;
};

}  // namespace pickchar
