// TCustomForm's painting: what is invalid, the background where it shows,
// the controls in z-order. The form's other members are in Form.cpp,
// FormInput.cpp and FormModal.cpp.

#include "platform/controls/Form.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/controls/Application.h"
#include "platform/graphics/Surface.h"

namespace pickchar {

namespace {

// Merges overlapping or touching rectangles so repeated invalidation of the
// same control costs nothing and the list stays short.
bool Touches(const TRect& a, const TRect& b) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

bool RectBefore(const TRect& a, const TRect& b) {
    return std::tie(a.Left, a.Top, a.Right, a.Bottom) < std::tie(b.Left, b.Top, b.Right, b.Bottom);
}

// `area` less the covers: cut in horizontal bands at the covers' top and
// bottom edges, within a band the runs between them. `covers` sorted by
// their left edges.
void AddUncovered(const TRect& area, const std::vector<TRect>& covers, std::vector<TRect>& parts) {
    std::vector<const TRect*> over;
    for (const TRect& c : covers) {
        if (!IntersectRect(c, area).IsEmpty()) over.push_back(&c);
    }
    std::vector<int> edges{area.Top, area.Bottom};
    for (const TRect* c : over) {
        edges.push_back(std::clamp(c->Top, area.Top, area.Bottom));
        edges.push_back(std::clamp(c->Bottom, area.Top, area.Bottom));
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int top = edges[i];
        const int bottom = edges[i + 1];
        int x = area.Left;
        for (const TRect* c : over) {
            if (c->Top > top || c->Bottom < bottom) continue;  // not across this band
            if (c->Left > x && x < area.Right) parts.push_back(Rect(x, top, std::min(c->Left, area.Right), bottom));
            x = std::max(x, c->Right);
        }
        if (x < area.Right) parts.push_back(Rect(x, top, area.Right, bottom));
    }
}

}  // namespace

void TCustomForm::InvalidateRect(const TRect& rect) {
    if (FWindow == nullptr || ComponentState().Contains(TComponentStateItem::csDestroying)) return;
    TRect r = IntersectRect(rect, ClientRect());
    if (r.IsEmpty()) return;
    constexpr std::size_t MaxDamage = 4096;
    if (FDamage.size() >= MaxDamage) {
        FDamage.clear();
        FDamageAll = true;
    }
    if (!FDamageAll) FDamage.push_back(r);
    for (TRect& existing : FInvalid) {
        if (Touches(existing, r)) {
            existing = UnionRect(existing, r);
            return;
        }
    }
    FInvalid.push_back(r);
    // Many scattered requests: one rectangle around them all paints less
    // often than it loses.
    if (FInvalid.size() > 16) {
        TRect all = FInvalid.front();
        for (const TRect& x : FInvalid) all = UnionRect(all, x);
        FInvalid.assign(1, all);
    }
}

void TCustomForm::PaintInvalid() {
    if (FWindow == nullptr || FInvalid.empty()) return;
    std::vector<TRect> rects;
    rects.swap(FInvalid);
    std::vector<TRect> damage;
    damage.swap(FDamage);
    const bool damageAll = std::exchange(FDamageAll, false);
    for (const TRect& r : rects) {
        PaintRect(r, damage, damageAll);
        FWindow->Present(r);
    }
}

void TCustomForm::PaintRect(const TRect& rect, const std::vector<TRect>& damage, bool damageAll) {
    {
        TDeviceContext dc(&FWindow->BackBuffer(), TPoint{0, 0}, rect);
        const TCanvasDC attached(*FCanvas, &dc);
        FCanvas->Brush()->SetColor(Color());
        FCanvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        for (const TRect& part : BackgroundParts(rect, damage, damageAll)) FCanvas->FillRect(part);
    }
    PaintChildren(*this, TPoint{0, 0}, rect);
}

// Where the form's own colour must be painted in `rect`: what was
// invalidated and whatever the controls that are painted over it without
// covering it leave showing (they are painted again wherever they meet
// `rect`, so what lies under them must be fresh), less what opaque
// controls cover, which paint every pixel of their rectangles right after.
// Parts of `rect` under no control that nobody invalidated already show
// the background. A control that invalidated its own rectangle, opaque
// and still there, needs none: on a form whose controls repaint
// themselves, nothing between them is painted.
std::vector<TRect> TCustomForm::BackgroundParts(const TRect& rect, const std::vector<TRect>& damage,
                                                bool damageAll) const {
    std::vector<TRect> covers;
    std::vector<TRect> needs;
    for (int i = 0; i < ControlCount(); ++i) {
        const TControl* c = Controls(i);
        if (!c->Visible()) continue;
        const TRect r = IntersectRect(c->BoundsRect(), rect);
        if (r.IsEmpty()) continue;
        (c->ControlStyle().Contains(TControlStyleItem::csOpaque) ? covers : needs).push_back(r);
    }
    if (damageAll) {
        needs.assign(1, rect);
    } else {
        std::vector<TRect> whole;  // the opaque controls' rectangles, whole
        for (int i = 0; i < ControlCount(); ++i) {
            const TControl* c = Controls(i);
            if (c->Visible() && c->ControlStyle().Contains(TControlStyleItem::csOpaque)) whole.push_back(c->BoundsRect());
        }
        std::sort(whole.begin(), whole.end(), RectBefore);
        for (const TRect& d : damage) {
            const TRect r = IntersectRect(d, rect);
            if (r.IsEmpty() || std::binary_search(whole.begin(), whole.end(), d, RectBefore)) continue;
            needs.push_back(r);
        }
    }
    std::sort(covers.begin(), covers.end(), [](const TRect& a, const TRect& b) { return a.Left < b.Left; });
    std::vector<TRect> parts;
    for (const TRect& n : needs) AddUncovered(n, covers, parts);
    return parts;
}

void TCustomForm::PaintChildren(TWinControl& parent, TPoint origin, const TRect& clip) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        if (!c->Visible()) continue;
        // Saturated; a control whose edges saturate lies off the surface,
        // so only exact origins reach the device context and the children.
        const TRect bounds = Bounds(SatAdd(origin.X, c->Left()), SatAdd(origin.Y, c->Top()), c->Width(), c->Height());
        const TRect visible = IntersectRect(bounds, clip);
        if (visible.IsEmpty()) continue;
        TDeviceContext dc(&FWindow->BackBuffer(), TPoint{bounds.Left, bounds.Top}, visible);
        Application->SafeDispatch([&] { c->PaintControl(&dc); });
        if (auto* w = dynamic_cast<TWinControl*>(c)) PaintChildren(*w, TPoint{bounds.Left, bounds.Top}, visible);
    }
}

TSurface& TCustomForm::Surface() {
    HandleNeeded();
    PaintInvalid();
    return FWindow->BackBuffer();
}

void TCustomForm::SaveScreenshot(const std::string& path) { Surface().SavePng(path); }

}  // namespace pickchar
