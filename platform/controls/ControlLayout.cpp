// The layout of controls in their parent: TControl's alignment, anchors and
// the rules the anchors keep, and TWinControl's layout of its children. The
// classes' other members are in Control.cpp and WinControl.cpp.

#include <algorithm>
#include <array>
#include <vector>

#include "platform/controls/WinControl.h"

namespace pickchar {

namespace {

// The side of a control that decides its place among the controls of its
// alignment: the nearest to the edge it is aligned to goes first.
bool AlignedBefore(TAlign align, const TControl* a, const TControl* b) {
    switch (align) {
        case alTop:
            return a->Top() < b->Top();
        case alBottom:
            return a->BoundsRect().Bottom > b->BoundsRect().Bottom;
        case alLeft:
            return a->Left() < b->Left();
        case alRight:
            return a->BoundsRect().Right > b->BoundsRect().Right;
        default:
            return false;  // client controls keep their order
    }
}

// One direction of an anchored control: where it starts and how long it
// is in a parent of length `parent`, from where it started and how long
// it was in a parent of length `original`.
void KeepAnchored(bool nearEdge, bool farEdge, int start, int size, int original, int parent, int& newStart,
                  int& newSize) {
    const long long grown = static_cast<long long>(parent) - original;
    newStart = start;
    newSize = size;
    if (farEdge && nearEdge) {
        newSize = ClampToInt(std::max(0LL, size + grown));
    } else if (farEdge) {
        newStart = ClampToInt(start + grown);
    } else if (!nearEdge && original > 0) {
        // Neither edge: the centre stays at the same fraction of the parent.
        const double centre = (start + size / 2.0) * parent / original;
        newStart = ClampToInt(static_cast<long long>(centre - size / 2.0));
    }
}

int NotNegative(int value) { return std::max(0, value); }

}  // namespace

TAnchors AnchorAlign(TAlign align) {
    switch (align) {
        case alNone:
            return {akLeft, akTop};
        case alTop:
            return {akLeft, akTop, akRight};
        case alBottom:
            return {akLeft, akRight, akBottom};
        case alLeft:
            return {akLeft, akTop, akBottom};
        case alRight:
            return {akRight, akTop, akBottom};
        case alClient:
            return {akLeft, akTop, akRight, akBottom};
    }
    return {akLeft, akTop};
}

// --- TControl ------------------------------------------------------------------

// A control that turns from a top or bottom side to a left or right one
// (or back) keeps its thickness: its height becomes its width.
void TControl::SetAlign(TAlign value) {
    if (FAlign == value) return;
    const TAlign old = FAlign;
    FAlign = value;
    FAnchors = AnchorAlign(value);
    const auto side = [](TAlign a) { return a != alNone && a != alClient; };
    const auto across = [](TAlign a) { return a == alTop || a == alBottom; };
    if (!ComponentState().Contains(TComponentStateItem::csLoading) && side(old) && side(value) &&
        across(old) != across(value)) {
        SetBounds(FLeft, FTop, FHeight, FWidth);
    }
    UpdateAnchorRules();
    RequestAlign();
}

void TControl::SetAnchors(TAnchors value) {
    if (FAnchors == value) return;
    FAnchors = value;
    UpdateAnchorRules();
}

void TControl::UpdateAnchorRules() {
    if (FParent == nullptr || ComponentState().Contains(TComponentStateItem::csLoading)) {
        FAnchorRulesKnown = false;
        return;
    }
    RecordAnchorRules();
}

void TControl::RecordAnchorRules() {
    FAnchorRules = BoundsRect();
    FOriginalParentSize = TSize{FParent->Width(), FParent->Height()};
    FAnchorRulesKnown = true;
}

TRect TControl::AnchoredBounds(TSize parentSize) const {
    if (!FAnchorRulesKnown) return BoundsRect();
    int left = 0;
    int width = 0;
    int top = 0;
    int height = 0;
    KeepAnchored(FAnchors.Contains(akLeft), FAnchors.Contains(akRight), FAnchorRules.Left, FAnchorRules.Width(),
                 FOriginalParentSize.cx, parentSize.cx, left, width);
    KeepAnchored(FAnchors.Contains(akTop), FAnchors.Contains(akBottom), FAnchorRules.Top, FAnchorRules.Height(),
                 FOriginalParentSize.cy, parentSize.cy, top, height);
    return Bounds(left, top, width, height);
}

void TControl::RequestAlign() {
    if (FParent != nullptr) FParent->Realign();
}

void TControl::Resize() {
    if (FOnResize) FOnResize(this);
}

// --- TWinControl ---------------------------------------------------------------

void TWinControl::Loaded() {
    TControl::Loaded();
    AlignControls();
}

void TWinControl::Realign() { AlignControls(); }

void TWinControl::EnableAlign() {
    if (FAlignLevel > 0 && --FAlignLevel == 0 && FRealignPending) AlignControls();
}

// Nothing is laid out while the control or its owner is going: a form
// that frees its controls one by one would lay the rest out each time.
void TWinControl::AlignControls() {
    const auto going = [](const TComponent* c) {
        return c != nullptr && c->ComponentState().Contains(TComponentStateItem::csDestroying);
    };
    if (ControlCount() == 0 || ComponentState().Contains(TComponentStateItem::csLoading) || going(this) ||
        going(Owner())) {
        return;
    }
    if (FAlignLevel > 0) {
        FRealignPending = true;
        return;
    }
    struct TLevel {
        explicit TLevel(TWinControl* control) : FControl(control) { ++control->FAlignLevel; }
        ~TLevel() {
            if (FControl != nullptr) --FControl->FAlignLevel;
        }
        TLevel(const TLevel&) = delete;
        TLevel& operator=(const TLevel&) = delete;
        TControlRef<TWinControl> FControl;
    } level(this);
    // Handlers that run during a layout (OnResize of the children) may ask
    // for another, or free this control, which ends it; a few rounds settle
    // what they change, and no more are run for handlers that never settle.
    constexpr int MaxRounds = 4;
    for (int round = 0; round < MaxRounds; ++round) {
        FRealignPending = false;
        if (!LayOutChildren()) return;
        if (!FRealignPending) break;
    }
}

// The children are held by references, as a handler that runs while one is
// placed (its OnResize) may free it, a sibling, or this control.
bool TWinControl::LayOutChildren() {
    std::array<std::vector<TControlRef<TControl>>, 6> aligned;  // by TAlign
    std::vector<TControlRef<TControl>> anchored;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->FAlign != alNone) {
            // A hidden control takes no room.
            if (c->Visible()) aligned[static_cast<std::size_t>(c->FAlign)].emplace_back(c);
        } else if (c->FAnchors != TAnchors{akLeft, akTop}) {
            anchored.emplace_back(c);
        }
    }
    // Puts `c` where the layout says, which is no placement of its own.
    // False when a handler that ran meanwhile freed it or this control:
    // what is left waits for another round, or for nothing.
    const TControlRef<TWinControl> self = this;
    const auto place = [this, &self](TControl* c, const TRect& r) {
        struct TMoving {
            explicit TMoving(TControl* c) : FControl(c) { c->FAnchorMove = true; }
            ~TMoving() {
                if (FControl != nullptr) FControl->FAnchorMove = false;
            }
            TMoving(const TMoving&) = delete;
            TMoving& operator=(const TMoving&) = delete;
            TControlRef<TControl> FControl;
        } moving(c);
        c->SetBoundsRect(r);
        if (self == nullptr) return false;
        if (moving.FControl == nullptr) FRealignPending = true;
        return moving.FControl != nullptr;
    };

    // A container smaller than its frame leaves nothing inside, not less.
    TRect rest = ClientRect();
    AdjustClientRect(rest);
    rest.Right = std::max(rest.Right, rest.Left);
    rest.Bottom = std::max(rest.Bottom, rest.Top);
    for (const TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControlRef<TControl>>& list = aligned[static_cast<std::size_t>(align)];
        if (list.size() > 1) {
            std::stable_sort(list.begin(), list.end(), [align](const TControl* a, const TControl* b) {
                return AlignedBefore(align, a, b);
            });
        }
        for (TControl* c : list) {
            if (c == nullptr) continue;
            // A side takes its thickness, and never less than nothing.
            const int height = NotNegative(c->Height());
            const int width = NotNegative(c->Width());
            TRect r = rest;
            switch (align) {
                case alTop:
                    r.Bottom = SatAdd(rest.Top, height);
                    rest.Top = std::min(r.Bottom, rest.Bottom);
                    break;
                case alBottom:
                    r.Top = SatSub(rest.Bottom, height);
                    rest.Bottom = std::max(r.Top, rest.Top);
                    break;
                case alLeft:
                    r.Right = SatAdd(rest.Left, width);
                    rest.Left = std::min(r.Right, rest.Right);
                    break;
                case alRight:
                    r.Left = SatSub(rest.Right, width);
                    rest.Right = std::max(r.Left, rest.Left);
                    break;
                default:
                    break;
            }
            if (!place(c, r)) return self != nullptr;
        }
    }

    const TSize size{Width(), Height()};
    for (TControl* c : anchored) {
        if (c == nullptr) continue;
        // A control placed while its parent was loading keeps to where the
        // resource put it, in the parent's size as the resource gave it.
        if (!c->FAnchorRulesKnown) {
            c->RecordAnchorRules();
            continue;
        }
        if (!place(c, c->AnchoredBounds(size))) return self != nullptr;
    }
    return true;
}

}  // namespace pickchar
