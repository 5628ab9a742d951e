#pragma once
// One line of text laid out for a control that edits it: measured in
// pieces, so that an edit measures again only the pieces it touched, and
// with the places where a caret can stand (Pango's cursor positions: never
// inside a grapheme, a character with its combining marks, an emoji
// sequence or a flag). Offsets are bytes of the text as given; bytes that
// are no text show as stand-ins of the same length (SameLengthText), so
// every offset into the text is an offset into the line. Positions are
// logical pixels from the line's left edge.
//
// The pieces are cut after spaces and between two ideographs or kana,
// where shaping joins no neighbours and each piece gets the fonts the
// whole line would give it; a word is one piece however long. A line with
// right-to-left text is one piece, so that its order on the screen is the
// whole line's.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/Export.h"
#include "platform/graphics/GraphicsTypes.h"

namespace pickchar {

class TFont;
class TTextRun;

class PICKCHAR_API TEditLine {
public:
    TEditLine();
    ~TEditLine();
    TEditLine(const TEditLine&) = delete;
    TEditLine& operator=(const TEditLine&) = delete;

    // Lays out `text` in `font`. The pieces the change left alone are kept.
    void Assign(const TFont& font, std::string_view text);
    // What the line shows (the text with its stand-ins).
    const std::string& Text() const;
    int Width() const;
    // The font's line height, and the rows of its underline below the
    // line's top.
    int Height() const;
    int UnderlineTop() const;
    int UnderlineThickness() const;

    // Caret stops: 0 and the text's size are always stops.
    bool IsCaretStop(std::size_t index) const;
    // The stop at or before `index` (clamped to the text), the first one
    // after it (the end at the end) and the last one before it (0 at the start).
    std::size_t StopAtOrBefore(std::size_t index) const;
    std::size_t NextStop(std::size_t index) const;
    std::size_t PrevStop(std::size_t index) const;
    // Where a caret at the stop at or before `index` stands.
    int CaretX(std::size_t index) const;
    // The stop whose caret stands nearest to `x`.
    std::size_t StopAt(int x) const;
    // The start of the next word after `index` (the end when none), and of
    // the word `index` is in or follows (0 when none).
    std::size_t NextWordStart(std::size_t index) const;
    std::size_t PrevWordStart(std::size_t index) const;
    // The word at `index` as [start, end): the one it lies in or starts;
    // between words, the blanks there.
    std::pair<std::size_t, std::size_t> WordAt(std::size_t index) const;

private:
    friend class TCanvas;  // draws the pieces
    // The pieces that reach from `left` to `right` (line coordinates), left
    // to right, with where each starts.
    void VisitPieces(long long left, long long right,
                     const std::function<void(const TTextRun& run, long long x)>& visit) const;
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

}  // namespace pickchar
