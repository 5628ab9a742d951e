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
        explicit TLevel(int& level) : FLevel(level) { ++FLevel; }
        ~TLevel() { --FLevel; }
        TLevel(const TLevel&) = delete;
        TLevel& operator=(const TLevel&) = delete;
        int& FLevel;
    } level(FAlignLevel);
    // Handlers that run during a layout (OnResize of the children) may ask
    // for another; a few rounds settle what they change, and no more are
    // run for handlers that never settle.
    constexpr int MaxRounds = 4;
    for (int round = 0; round < MaxRounds; ++round) {
        FRealignPending = false;
        LayOutChildren();
        if (!FRealignPending) break;
    }
}

void TWinControl::LayOutChildren() {
    std::array<std::vector<TControl*>, 6> aligned;  // by TAlign
    std::vector<TControl*> anchored;
    for (int i = 0; i < ControlCount(); ++i) {
        TControl* c = Controls(i);
        if (c->FAlign != alNone) {
            // A hidden control takes no room.
            if (c->Visible()) aligned[static_cast<std::size_t>(c->FAlign)].push_back(c);
        } else if (c->FAnchors != TAnchors{akLeft, akTop}) {
            anchored.push_back(c);
        }
    }
    const auto place = [](TControl* c, int left, int top, int width, int height) {
        struct TMoving {
            explicit TMoving(TControl* c) : FControl(c) { c->FAnchorMove = true; }
            ~TMoving() { FControl->FAnchorMove = false; }
            TMoving(const TMoving&) = delete;
            TMoving& operator=(const TMoving&) = delete;
            TControl* FControl;
        } moving(c);
        c->SetBounds(left, top, width, height);
    };

    TRect rest = ClientRect();
    AdjustClientRect(rest);
    for (const TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
        std::vector<TControl*>& list = aligned[static_cast<std::size_t>(align)];
        if (list.size() > 1) {
            std::stable_sort(list.begin(), list.end(),
                             [align](const TControl* a, const TControl* b) { return AlignedBefore(align, a, b); });
        }
        for (TControl* c : list) {
            switch (align) {
                case alTop:
                    place(c, rest.Left, rest.Top, NotNegative(rest.Width()), c->Height());
                    rest.Top = std::min(SatAdd(rest.Top, c->Height()), rest.Bottom);
                    break;
                case alBottom:
                    place(c, rest.Left, SatSub(rest.Bottom, c->Height()), NotNegative(rest.Width()), c->Height());
                    rest.Bottom = std::max(SatSub(rest.Bottom, c->Height()), rest.Top);
                    break;
                case alLeft:
                    place(c, rest.Left, rest.Top, c->Width(), NotNegative(rest.Height()));
                    rest.Left = std::min(SatAdd(rest.Left, c->Width()), rest.Right);
                    break;
                case alRight:
                    place(c, SatSub(rest.Right, c->Width()), rest.Top, c->Width(), NotNegative(rest.Height()));
                    rest.Right = std::max(SatSub(rest.Right, c->Width()), rest.Left);
                    break;
                default:
                    place(c, rest.Left, rest.Top, NotNegative(rest.Width()), NotNegative(rest.Height()));
                    break;
            }
        }
    }

    const TSize size{Width(), Height()};
    for (TControl* c : anchored) {
        // A control placed while its parent was loading keeps to where the
        // resource put it, in the parent's size as the resource gave it.
        if (!c->FAnchorRulesKnown) {
            c->RecordAnchorRules();
            continue;
        }
        const TRect r = c->AnchoredBounds(size);
        place(c, r.Left, r.Top, r.Width(), r.Height());
    }
}

}  // namespace pickchar
