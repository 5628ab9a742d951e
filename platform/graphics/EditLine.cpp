#include "platform/graphics/EditLine.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/TextEngine.h"

namespace pickchar {

namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The code point at `at` of valid UTF-8.
char32_t CodePointAt(std::string_view s, std::size_t at) {
    const auto b0 = static_cast<unsigned char>(s[at]);
    if (b0 < 0x80) return b0;
    const int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : 1;
    char32_t c = b0 & (0x3Fu >> extra);
    for (int k = 1; k <= extra && at + static_cast<std::size_t>(k) < s.size(); ++k) {
        c = (c << 6) | (static_cast<unsigned char>(s[at + static_cast<std::size_t>(k)]) & 0x3Fu);
    }
    return c;
}

std::size_t PrevCharStart(std::string_view s, std::size_t at) {
    do --at;
    while (at > 0 && IsContinuation(s[at]));
    return at;
}

// Ideographs and kana: neighbours that shaping never joins, and between
// which a grapheme always ends.
bool IsIdeographic(char32_t c) {
    return (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FC) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Right-to-left letters and the controls that make text run right to left.
bool IsRightToLeft(char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF) || c == 0x200F || c == 0x202B ||
           c == 0x202E || c == 0x2067;
}

bool HasRightToLeft(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Every such character is encoded from 0xD6 up.
        if (static_cast<unsigned char>(s[i]) >= 0xD6 && IsRightToLeft(CodePointAt(s, i))) return true;
    }
    return false;
}

// Whether a piece may start at `at` (a character's start, inside the
// text): after a space, where the space belongs to the text before it in
// a whole line too (a space takes the script, and so the font, of what
// precedes it, or at the line's start of what follows), before a letter or
// an ideograph that begins a grapheme; or between two ideographs.
bool IsCut(std::string_view s, std::size_t at, std::size_t leadingSpaces) {
    const char32_t next = CodePointAt(s, at);
    const char32_t prev = CodePointAt(s, PrevCharStart(s, at));
    if (IsIdeographic(next) && IsIdeographic(prev)) return true;
    // Below U+0300 nothing combines with what precedes it.
    return prev == ' ' && next != ' ' && (next < 0x300 || IsIdeographic(next)) && at > leadingSpaces;
}

// The next place after `from` where a piece may start, or the text's end.
std::size_t NextCut(std::string_view s, std::size_t from, std::size_t leadingSpaces) {
    for (std::size_t at = from + 1; at < s.size(); ++at) {
        if (!IsContinuation(s[at]) && IsCut(s, at, leadingSpaces)) return at;
    }
    return s.size();
}

}  // namespace

struct TEditLine::TImpl {
    struct TPiece {
        std::size_t Start = 0;
        long long X = 0;
        std::shared_ptr<const TTextRun> Run;
        std::size_t End() const { return Start + Run->Text().size(); }
    };
    int Face = -1;
    std::string Text;
    bool Whole = false;  // one piece for the whole line
    std::vector<TPiece> Pieces;
    long long Width = 0;
    TFaceMetrics Metrics;

    TTextEngine& Engine() const { return TTextEngine::Instance(); }

    // Pieces of Text from `start` (a place where one may start) up to its end,
    // or up to the first cut past `changeEnd` that begins one of `reusable`,
    // which then follow with their starts moved by `shift`.
    void Cut(std::size_t start, std::size_t changeEnd, std::vector<TPiece> reusable, long long shift) {
        std::size_t at = start;
        auto reused = reusable.end();
        const std::size_t leadingSpaces = std::min(Text.find_first_not_of(' '), Text.size());
        while (at < Text.size() && reused == reusable.end()) {
            const std::size_t end = Whole ? Text.size() : NextCut(Text, at, leadingSpaces);
            Pieces.push_back(TPiece{at, 0, Engine().Run(Face, std::string_view(Text).substr(at, end - at))});
            at = end;
            if (at > changeEnd && at < Text.size()) {
                reused = std::lower_bound(reusable.begin(), reusable.end(), at, [shift](const TPiece& p, std::size_t v) {
                    return static_cast<long long>(p.Start) + shift < static_cast<long long>(v);
                });
                if (reused != reusable.end() && static_cast<long long>(reused->Start) + shift != static_cast<long long>(at)) {
                    reused = reusable.end();
                }
            }
        }
        for (; reused != reusable.end(); ++reused) {
            reused->Start = static_cast<std::size_t>(static_cast<long long>(reused->Start) + shift);
            Pieces.push_back(std::move(*reused));
        }
    }

    void PlacePieces(std::size_t from) {
        long long x = from > 0 ? Pieces[from - 1].X + Pieces[from - 1].Run->Width() : 0;
        for (std::size_t i = from; i < Pieces.size(); ++i) {
            Pieces[i].X = x;
            x += Pieces[i].Run->Width();
        }
        Width = x;
    }

    // The piece that holds `index`: the last one that starts at or before it.
    std::size_t PieceAt(std::size_t index) const {
        const auto it = std::upper_bound(Pieces.begin(), Pieces.end(), index,
                                         [](std::size_t v, const TPiece& p) { return v < p.Start; });
        return it == Pieces.begin() ? 0 : static_cast<std::size_t>(it - Pieces.begin()) - 1;
    }

    const std::vector<TCaretStop>& StopsOf(const TPiece& p) const { return Engine().CaretStops(*p.Run); }

    // The stop of the piece at or before `index`, as the piece and its stop.
    std::pair<std::size_t, const TCaretStop*> StopAtOrBefore(std::size_t index) const {
        const std::size_t piece = PieceAt(index);
        const std::vector<TCaretStop>& stops = StopsOf(Pieces[piece]);
        const std::size_t local = index - Pieces[piece].Start;
        const auto it = std::upper_bound(stops.begin(), stops.end(), local,
                                         [](std::size_t v, const TCaretStop& s) { return v < s.Index; });
        return {piece, &*std::prev(it)};
    }

    // The stop at a piece's start: a word ends there if one ends with the
    // piece before, which alone sees it.
    TCaretStop Joined(std::size_t piece, const TCaretStop& stop) const {
        TCaretStop joined = stop;
        joined.Index += Pieces[piece].Start;
        if (stop.Index == 0 && piece > 0) {
            const TCaretStop& end = StopsOf(Pieces[piece - 1]).back();
            joined.WordEnd = joined.WordEnd || end.WordEnd;
            joined.WordStart = joined.WordStart || end.WordStart;
        }
        return joined;
    }

    // Visits the stops after `index` in order (a piece's end once, as the
    // next one's start), with their indexes in the line, until `visit`
    // says to stop.
    template <class Visit>
    void ForwardFrom(std::size_t index, Visit visit) const {
        for (std::size_t piece = PieceAt(index); piece < Pieces.size(); ++piece) {
            const std::vector<TCaretStop>& stops = StopsOf(Pieces[piece]);
            const std::size_t count = piece + 1 < Pieces.size() ? stops.size() - 1 : stops.size();
            for (std::size_t k = 0; k < count; ++k) {
                const TCaretStop s = Joined(piece, stops[k]);
                if (s.Index > index && visit(s)) return;
            }
        }
    }
    // The same before `index`, backwards.
    template <class Visit>
    void BackwardFrom(std::size_t index, Visit visit) const {
        for (std::size_t piece = PieceAt(index) + 1; piece-- > 0;) {
            const std::vector<TCaretStop>& stops = StopsOf(Pieces[piece]);
            const std::size_t count = piece + 1 < Pieces.size() ? stops.size() - 1 : stops.size();
            for (std::size_t k = count; k-- > 0;) {
                const TCaretStop s = Joined(piece, stops[k]);
                if (s.Index < index && visit(s)) return;
            }
        }
    }

    // The first stop after `index` (a word's start, with `wordStart`), or
    // the end; the last one before it, or the start.
    std::size_t Next(std::size_t index, bool wordStart) const {
        std::size_t found = Text.size();
        ForwardFrom(index, [&](const TCaretStop& s) {
            if (wordStart && !s.WordStart) return false;
            found = s.Index;
            return true;
        });
        return found;
    }
    std::size_t Previous(std::size_t index, bool wordStart) const {
        std::size_t found = 0;
        BackwardFrom(std::min(index, Text.size()), [&](const TCaretStop& s) {
            if (wordStart && !s.WordStart) return false;
            found = s.Index;
            return true;
        });
        return found;
    }
};

TEditLine::TEditLine() : FImpl(std::make_unique<TImpl>()) {}
TEditLine::~TEditLine() = default;

void TEditLine::Assign(const TFont& font, std::string_view text) {
    TImpl& d = *FImpl;
    TTextEngine& engine = d.Engine();
    const int face = engine.FaceOf(font.FaceRequest());
    std::string shown = SameLengthText(text);
    if (face == d.Face && shown == d.Text) return;
    const bool whole = HasRightToLeft(shown);
    if (face != d.Face || whole || d.Whole || d.Pieces.empty()) {
        d.Face = face;
        d.Metrics = engine.Metrics(face);
        d.Text = std::move(shown);
        d.Whole = whole;
        d.Pieces.clear();
        d.Cut(0, d.Text.size(), {}, 0);
        d.PlacePieces(0);
        return;
    }
    // Only what lies between the common start and the common end changed,
    // each taken back to a character's start.
    const std::string& old = d.Text;
    const auto [prefix, suffix] = CommonEnds(old, shown);
    // Cuts depend on the characters on both sides: the piece before the
    // change is made again, and those after it are kept from the first cut
    // past the change on.
    const std::size_t first = d.PieceAt(prefix > 0 ? prefix - 1 : 0);
    const std::size_t start = d.Pieces[first].Start;
    std::vector<TImpl::TPiece> after;
    for (std::size_t i = first + 1; i < d.Pieces.size(); ++i) {
        if (d.Pieces[i].Start > old.size() - suffix) after.push_back(std::move(d.Pieces[i]));
    }
    d.Pieces.resize(first);
    const long long shift = static_cast<long long>(shown.size()) - static_cast<long long>(old.size());
    d.Text = std::move(shown);
    d.Cut(start, d.Text.size() - suffix, std::move(after), shift);
    d.PlacePieces(first);
}

const std::string& TEditLine::Text() const { return FImpl->Text; }
int TEditLine::Width() const { return ClampToInt(FImpl->Width); }
int TEditLine::Height() const { return FImpl->Metrics.Height; }
int TEditLine::UnderlineTop() const { return FImpl->Metrics.Ascent + FImpl->Metrics.UnderlineOffset; }
int TEditLine::UnderlineThickness() const { return FImpl->Metrics.UnderlineThickness; }

bool TEditLine::IsCaretStop(std::size_t index) const {
    return index <= FImpl->Text.size() && StopAtOrBefore(index) == index;
}

std::size_t TEditLine::StopAtOrBefore(std::size_t index) const {
    const TImpl& d = *FImpl;
    index = std::min(index, d.Text.size());
    if (d.Pieces.empty()) return 0;
    const auto [piece, stop] = d.StopAtOrBefore(index);
    return d.Pieces[piece].Start + stop->Index;
}

std::size_t TEditLine::NextStop(std::size_t index) const { return FImpl->Next(index, false); }
std::size_t TEditLine::PrevStop(std::size_t index) const { return FImpl->Previous(index, false); }

int TEditLine::CaretX(std::size_t index) const {
    const TImpl& d = *FImpl;
    if (d.Pieces.empty()) return 0;
    const auto [piece, stop] = d.StopAtOrBefore(std::min(index, d.Text.size()));
    return ClampToInt(d.Pieces[piece].X + stop->X);
}

std::size_t TEditLine::StopAt(int x) const {
    const TImpl& d = *FImpl;
    if (d.Pieces.empty()) return 0;
    // Pieces lie left to right from 0; the one under x, or the last.
    const auto it = std::upper_bound(d.Pieces.begin(), d.Pieces.end(), static_cast<long long>(std::max(x, 0)),
                                     [](long long v, const TImpl::TPiece& p) { return v < p.X; });
    const TImpl::TPiece& p = *std::prev(it);
    // A run has a stop at its start at least.
    const std::vector<TCaretStop>& stops = d.StopsOf(p);
    std::size_t best = stops.front().Index;
    long long distance = std::llabs(p.X + stops.front().X - x);
    for (const TCaretStop& s : stops) {
        const long long dx = std::llabs(p.X + s.X - x);
        if (dx < distance) {
            best = s.Index;
            distance = dx;
        }
    }
    return p.Start + best;
}

std::size_t TEditLine::NextWordStart(std::size_t index) const { return FImpl->Next(index, true); }
std::size_t TEditLine::PrevWordStart(std::size_t index) const { return FImpl->Previous(index, true); }

std::pair<std::size_t, std::size_t> TEditLine::WordAt(std::size_t index) const {
    const TImpl& d = *FImpl;
    if (d.Pieces.empty()) return {0, 0};
    index = StopAtOrBefore(index);
    // Back from the index, including it: a word's start (the index is in
    // that word) or a word's end (it lies in the blanks after one).
    std::optional<TCaretStop> mark;
    d.BackwardFrom(index + 1, [&](const TCaretStop& s) {
        if (!s.WordStart && !s.WordEnd) return false;
        mark = s;
        return true;
    });
    if (mark && mark->WordStart) {
        std::size_t end = d.Text.size();
        d.ForwardFrom(index, [&](const TCaretStop& s) {
            if (!s.WordEnd) return false;
            end = s.Index;
            return true;
        });
        return {mark->Index, end};
    }
    return {mark ? mark->Index : 0, NextWordStart(index)};
}

void TEditLine::VisitPieces(long long left, long long right,
                            const std::function<void(const TTextRun& run, long long x)>& visit) const {
    for (const TImpl::TPiece& p : FImpl->Pieces) {
        if (p.X >= right) break;
        if (p.X + p.Run->Width() > left) visit(*p.Run, p.X);
    }
}

}  // namespace pickchar
