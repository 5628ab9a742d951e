#pragma once
// The text engine under the canvas: chooses a face for a TFont through
// fontconfig, measures one-line texts with Pango and renders them into
// coverage masks that the canvas blends onto a surface. Measuring needs no
// window and no display.
//
// Results are deterministic: grayscale anti-aliasing, hinted (integer)
// metrics, a fixed resolution of 96 ppi (logical pixels at every device
// scale; only rendering knows the scale), a language taken from the font's
// charset rather than the user's locale, and an explicit fallback list
// behind every family name, so the locale's default fonts never decide.
//
// Only the GUI thread uses the engine.

#include <cstddef>
#include <cstdint>
#include <forward_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"

namespace pickchar {

// Pixel metrics of a face's primary font. Height = Ascent + Descent is the
// line height, the same for every text in that face.
struct TFaceMetrics {
    int Ascent = 0;
    int Descent = 0;
    int Height = 0;
    int AveCharWidth = 0;
    // Top row of an underline, counted down from the baseline, and its thickness.
    int UnderlineOffset = 1;
    int UnderlineThickness = 1;
};

// The coverage of rendered text, one byte per device pixel; (X, Y) is its
// top-left corner relative to the top-left corner of the text's line, in
// device pixels.
struct TGlyphMask {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Alpha;  // Width * Height, row by row
};

// The glyphs of a text as the engine shaped them; its own business.
struct TShapedLine;

// A place where a caret can stand in a run: before its first grapheme, between
// two (a character with the marks that combine with it, an emoji sequence,
// a flag), or after its last.
struct TCaretStop {
    std::size_t Index = 0;  // byte offset into the run's text
    int X = 0;              // the caret's place, in pixels from the start of the line
    bool WordStart = false;
    bool WordEnd = false;
};

// One line of text in one face, measured in logical pixels. Its mask is
// rendered on the first draw at a device scale, so texts that are only
// measured never pay for it.
class TTextRun {
public:
    TTextRun(int face, std::string text, int width) : FFace(face), FText(std::move(text)), FWidth(width) {}
    int Face() const { return FFace; }
    // The text as Pango sees it: valid UTF-8 without NUL, CR or LF.
    const std::string& Text() const { return FText; }
    int Width() const { return FWidth; }

private:
    friend class TTextEngine;
    int FFace;
    std::string FText;
    int FWidth;
    // Kept from measuring for CharSpan and Mask; shaped again on demand for
    // a run made outside the engine.
    mutable std::shared_ptr<const TShapedLine> FShape;
    // By device scale (its units); a list, so a mask stays where it is
    // while one for another scale is added.
    mutable std::forward_list<std::pair<int, TGlyphMask>> FMasks;
};

struct TFontSubstitute {
    std::string_view Name;    // as form resources carry it
    std::string_view Family;  // the installed face that stands in for it
};

class TTextEngine {
public:
    // The process's engine, made on first use; fonts load then.
    static TTextEngine& Instance();

    // The face for a font's name, height, style, charset and pitch. Face
    // numbers stay valid for the life of the process.
    int FaceOf(const TFaceRequest& font);
    const TFaceMetrics& Metrics(int face) const;

    // `text` as one line. Invalid UTF-8 shows as U+FFFD; NUL, CR and LF are
    // left out. The run is shared with the cache, which may drop it later.
    std::shared_ptr<const TTextRun> Run(int face, std::string_view text);
    int TextWidth(int face, std::string_view text) { return Run(face, text)->Width(); }
    // Where a word-wrapped paragraph (valid UTF-8, no NUL, CR or LF) may break
    // without a space: the byte offsets of the line-break opportunities of
    // Unicode's line-breaking algorithm, as Pango finds them for the face's
    // language, that have an ideograph, kana or other wide character on
    // either side (and no space). So Japanese breaks between characters,
    // never before a closing bracket, a small kana or the long sound mark;
    // a Latin word never breaks. Ascending; empty for a text without wide
    // characters.
    std::vector<std::size_t> IdeographicBreaks(int face, std::string_view paragraph);
    // Left and right edge of the character that starts at byte `index` of
    // the run's text, in pixels from the start of the line.
    std::pair<int, int> CharSpan(const TTextRun& run, std::size_t index);
    // The run's caret stops in logical order, as Pango's cursor positions
    // give them, from the start (index 0) to the end (the text's size). A
    // stop's X is the leading edge of the grapheme after it (for the end,
    // the trailing edge of the last one), so in a right-to-left piece it
    // lies on the grapheme's right. Made once per run.
    const std::vector<TCaretStop>& CaretStops(const TTextRun& run);
    // The run rendered at a device scale: the glyphs drawn at s times the
    // resolution (the font's outlines, never an enlarged picture) at the
    // places the logical layout gives them, the baseline on a whole device
    // row. At scale 1 exactly the logical rendering. The run keeps its
    // mask unless the mask would be larger than MaxKeptMaskBytes: such a
    // mask (a long text, or one in a huge font) covers only `window`, the
    // part of the line that can be seen (device pixels from the line's
    // top-left corner; without one, as much from the left as a mask holds),
    // is rendered again whenever it is asked for, and stays valid only
    // until the next call. So the caches of runs never hold more than that
    // per text, and a huge text costs only what is seen of it.
    const TGlyphMask& Mask(const TTextRun& run, TDeviceScale scale = {}, const TRect* window = nullptr);
    static constexpr std::size_t MaxKeptMaskBytes = 1 << 16;

    // For tests and diagnostics: the family of the font that draws the
    // first character of `text`, and how many characters no font covers.
    std::string FamilyFor(int face, std::string_view text);
    int UnknownGlyphs(int face, std::string_view text);

    // The font names that form resources carry, mapped onto installed faces.
    static const std::vector<TFontSubstitute>& Substitutes();

    // Forgets every measured text (faces stay); for measuring the uncached path.
    void ClearTextCache();
    // For tests that compare pictures apart from their text: while off,
    // every mask is empty, so canvases draw no glyphs and every other pixel
    // (text backgrounds and prefix underlines too) as usual. Measuring is
    // unchanged.
    void SetDrawGlyphs(bool draw) { FDrawGlyphs = draw; }

    TTextEngine(const TTextEngine&) = delete;
    TTextEngine& operator=(const TTextEngine&) = delete;

private:
    TTextEngine();
    ~TTextEngine();
    // The run's glyphs, shaped now if the run was made outside the engine.
    const TShapedLine& ShapeOf(const TTextRun& run);
    // Each renders the part of the mask that MaskArea chooses and returns
    // whether the run may keep it.
    bool RenderMask(const TTextRun& run, const TRect* window, TGlyphMask& mask);
    bool RenderScaledMask(const TTextRun& run, TDeviceScale scale, const TRect* window, TGlyphMask& mask);
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    bool FDrawGlyphs = true;
};

// Valid UTF-8 for Pango: each byte that does not belong to a well-formed
// sequence becomes U+FFFD, and the bytes in `drop` are left out.
std::string SanitizeUtf8(std::string_view text, std::string_view drop);

// Text that a one-line run shows as it is, of the same length byte for
// byte, so offsets into it are offsets into `text`: a control character
// becomes a space, a byte that begins no well-formed sequence '?', and the
// line and paragraph separators (which would end a line) U+FFFD, the
// next-line control (two bytes) a no-break space.
std::string SameLengthText(std::string_view text);

}  // namespace pickchar
