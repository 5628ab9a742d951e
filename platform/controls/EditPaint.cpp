// TEdit's geometry and look: the sunken frame, the text area and where
// the text lies in it, scrolled to keep the caret in view, the selection,
// the composition underlined in place of it, the caret, and the disabled
// and read-only looks. The edit box's other members are in Edit.cpp and
// EditInput.cpp.

#include "platform/controls/Edit.h"

#include <algorithm>

namespace pickchar {

namespace {

// The frame's two rings, and the blank between the frame and the text.
constexpr int FrameWidth = 2;
constexpr int Margin = 1;

// Draws on `canvas` only within `clip` (canvas coordinates) for its life.
class TClipped {
public:
    TClipped(TCanvas& canvas, const TRect& clip) : FCanvas(canvas), FOuter(canvas.Handle()) {
        TRect r = clip;
        OffsetRect(r, FOuter->Origin().X, FOuter->Origin().Y);
        FInner = TDeviceContext(FOuter->Surface(), FOuter->Origin(), IntersectRect(FOuter->Clip(), r));
        canvas.SetHandle(&FInner);
    }
    ~TClipped() { FCanvas.SetHandle(FOuter); }
    TClipped(const TClipped&) = delete;
    TClipped& operator=(const TClipped&) = delete;

private:
    TCanvas& FCanvas;
    HDC FOuter;
    TDeviceContext FInner;
};

}  // namespace

// --- Geometry ----------------------------------------------------------------------

// Inside the frame; the text is drawn and clipped here.
TRect TEdit::TextRect() const {
    TRect r = ClientRect();
    InflateRect(r, -FrameWidth, -FrameWidth);
    return r;
}

// The text's line, centred in the text area.
int TEdit::LineTop() {
    const TRect area = TextRect();
    return ClampToInt(area.Top + (static_cast<long long>(area.Height()) - Line().Height()) / 2);
}

const TEditLine& TEdit::Line() {
    if (!FLineValid) {
        FLine.Assign(*Font(), Text());
        FLineValid = true;
    }
    return FLine;
}

TEditLine& TEdit::CompositionLine() {
    if (FCompositionLine == nullptr) FCompositionLine = std::make_unique<TEditLine>();
    FCompositionLine->Assign(*Font(), FComposition.Text);
    return *FCompositionLine;
}

// The composition takes the selection's place: what follows the selection
// moves by the difference of their widths.
int TEdit::TextX(std::size_t index) {
    const TEditLine& line = Line();
    if (FComposition.Text.empty()) return line.CaretX(index);
    const std::size_t start = SelStart();
    const std::size_t end = start + SelLength();
    const int left = line.CaretX(start);
    const int composed = CompositionLine().Width();
    if (index <= start) return line.CaretX(index);
    if (index < end) return SatAdd(left, composed);
    return SatAdd(line.CaretX(index), SatSub(composed, SatSub(line.CaretX(end), left)));
}

int TEdit::TextXAt(int x) const { return SatAdd(SatSub(x, SatAdd(TextRect().Left, Margin)), FScroll); }

int TEdit::CaretTextX() {
    if (FComposition.Text.empty()) return Line().CaretX(FCaret);
    return SatAdd(Line().CaretX(SelStart()), CompositionLine().CaretX(FComposition.Cursor));
}

TRect TEdit::CaretRect() {
    const int x = SatSub(SatAdd(SatAdd(TextRect().Left, Margin), CaretTextX()), FScroll);
    return Bounds(x, LineTop(), 1, Line().Height());
}

// The nearest caret stop of Text; within the composition, its start.
std::size_t TEdit::IndexAt(int x) {
    const TEditLine& line = Line();
    const int at = TextXAt(x);
    if (FComposition.Text.empty()) return line.StopAt(at);
    const std::size_t start = SelStart();
    const std::size_t end = start + SelLength();
    const int left = line.CaretX(start);
    if (at < left) return std::min(line.StopAt(at), start);
    const int right = TextX(end);
    if (at < right) return start;
    return std::max(line.StopAt(SatSub(at, SatSub(right, line.CaretX(end)))), end);
}

// The least scroll that shows the caret, and the text's end no further
// left than the area's right edge, so deleting at the end brings text in
// from the left.
void TEdit::ScrollToCaret() {
    const int width = std::max(1, SatSub(TextRect().Width(), 2 * Margin));
    const int caret = CaretTextX();
    const int end = TextX(Text().size());
    int scroll = FScroll;
    if (caret - scroll >= width) scroll = caret - width + 1;
    if (caret - scroll < 0) scroll = caret;
    if (end - scroll < width - 1) scroll = end - width + 1;
    scroll = std::max(scroll, 0);
    if (scroll == FScroll) return;
    FScroll = scroll;
    Invalidate();
}

void TEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
    TCustomControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    ScrollToCaret();
}

// --- The look --------------------------------------------------------------------------

void TEdit::Paint() {
    TCanvas& canvas = *Canvas();
    // The sunken frame, as around a check box's box.
    TRect frame = ClientRect();
    Frame3D(canvas, frame, clBtnShadow, clBtnHighlight, 1);
    Frame3D(canvas, frame, cl3DDkShadow, cl3DLight, 1);

    // A box the user cannot change has the face colour behind its text.
    const TRect area = TextRect();
    canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas.Brush()->SetColor(Enabled() && !FReadOnly ? Color() : clBtnFace);
    canvas.FillRect(area);
    const TClipped clipped(canvas, area);
    PaintText(area);
}

void TEdit::PaintText(const TRect& area) {
    TCanvas& canvas = *Canvas();
    const TEditLine& line = Line();
    const int left = SatSub(SatAdd(area.Left, Margin), FScroll);
    const int top = LineTop();
    const int bottom = SatAdd(top, line.Height());
    canvas.Font()->Assign(*Font());
    if (!Enabled()) canvas.Font()->SetColor(clGrayText);
    const TColor textColor = canvas.Font()->Color();
    const bool focused = Enabled() && Focused();
    const std::size_t start = SelStart();
    const std::size_t end = start + SelLength();
    auto x = [&](std::size_t index) { return SatAdd(left, line.CaretX(index)); };

    if (!FComposition.Text.empty()) {
        // The text before the selection, the composition underlined in its
        // place, and the text after it moved along.
        const TEditLine& composed = CompositionLine();
        const int from = x(start);
        const int to = SatAdd(from, composed.Width());
        {
            const TClipped before(canvas, Rect(area.Left, area.Top, from, area.Bottom));
            canvas.DrawEditLine(left, top, line);
        }
        canvas.DrawEditLine(from, top, composed);
        {
            const TClipped after(canvas, Rect(to, area.Top, area.Right, area.Bottom));
            canvas.DrawEditLine(SatSub(to, line.CaretX(end)), top, line);
        }
        canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas.Brush()->SetColor(textColor);
        const int underline = SatAdd(top, line.UnderlineTop());
        canvas.FillRect(Rect(from, underline, to, SatAdd(underline, line.UnderlineThickness())));
    } else if (focused && end > start) {
        // The selection in the highlight's colours, the rest as it is.
        const TRect selected = Rect(std::min(x(start), x(end)), top, std::max(x(start), x(end)), bottom);
        canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas.Brush()->SetColor(clHighlight);
        canvas.FillRect(selected);
        for (const TRect& part : {Rect(area.Left, area.Top, selected.Left, area.Bottom),
                                  Rect(selected.Right, area.Top, area.Right, area.Bottom)}) {
            const TClipped outside(canvas, part);
            canvas.DrawEditLine(left, top, line);
        }
        const TClipped inside(canvas, selected);
        canvas.Font()->SetColor(clHighlightText);
        canvas.DrawEditLine(left, top, line);
    } else {
        canvas.DrawEditLine(left, top, line);
    }

    if (focused) {
        canvas.Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas.Brush()->SetColor(clWindowText);
        canvas.FillRect(CaretRect());
    }
}

}  // namespace pickchar
