#pragma once
// Colours, fonts, brushes, pens and the canvas. The canvas draws on a device
// context: a piece of an image surface (clipped and translated to a
// control), or the screen context, which only measures text. Everything a
// canvas is given and measures is in logical pixels; on a surface of
// device scale s it draws each fill to the device edges of its rectangle,
// each one-pixel line (and focus dot) TDeviceScale::LineWidth() device
// pixels thick, and text rendered at s times the resolution, so the
// picture is the same at every scale, only finer.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Export.h"
#include "platform/core/Classes.h"
#include "platform/graphics/GraphicsTypes.h"

namespace pickchar {

// --- Colours ----------------------------------------------------------------


constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// "No colour" and "the control's default colour" for the form format; drawn,
// they resolve like any RGB value (top byte cleared).
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// Resolves a system colour through the fixed classic palette; an RGB colour
// is returned unchanged (with its top byte cleared).
PICKCHAR_API TColor ColorToRGB(TColor color);
// clWindow, clRed, ... for the form format and the writer.
PICKCHAR_API const TIdentMap& ColorIdents();

// --- Fonts ------------------------------------------------------------------

// ANSI_CHARSET, SHIFTJIS_CHARSET, ... for the form format.
PICKCHAR_API const TIdentMap& CharsetIdents();

// Base of fonts, brushes and pens: OnChange runs once for every assignment
// that changes the object.
class PICKCHAR_API TGraphicsObject : public TPersistent {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

protected:
    void Changed();

private:
    TNotifyEvent FOnChange;
};

// Defaults: Name "MS Sans Serif", Height -11 (8 points), Style [], Color
// clWindowText, Charset DEFAULT_CHARSET, Pitch fpDefault.
class PICKCHAR_API TFont : public TGraphicsObject {
public:
    TFont();
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    const std::string& Name() const { return FName; }
    void SetName(const std::string& value);
    // Negative: character height in pixels; positive: cell height.
    int Height() const { return FHeight; }
    void SetHeight(int value);
    // Points at PixelsPerInch (96).
    int Size() const;
    void SetSize(int value);
    TFontStyles Style() const { return FStyle; }
    void SetStyle(TFontStyles value);
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TFontCharset Charset() const { return FCharset; }
    void SetCharset(TFontCharset value);
    TFontPitch Pitch() const { return FPitch; }
    void SetPitch(TFontPitch value);
    static constexpr int PixelsPerInch = 96;

    // Copies every attribute of another TFont, with one OnChange when
    // anything changed.
    void Assign(const TPersistent& source) override;
    bool SameAs(const TFont& other) const;
    // What chooses the font's face; valid while the font is unchanged.
    TFaceRequest FaceRequest() const { return {FName, FHeight, FStyle, FCharset, FPitch}; }

private:
    std::string FName = "MS Sans Serif";
    int FHeight = -11;
    TFontStyles FStyle;
    TColor FColor = clWindowText;
    TFontCharset FCharset = DEFAULT_CHARSET;
    TFontPitch FPitch = TFontPitch::fpDefault;
};

enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };

class PICKCHAR_API TBrush : public TGraphicsObject {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle value);
    void Assign(const TPersistent& source) override;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = TBrushStyle::bsSolid;
};

enum class TPenStyle : std::uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };

class PICKCHAR_API TPen : public TGraphicsObject {
public:
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;
    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle value);
    int Width() const { return FWidth; }
    void SetWidth(int value);
    void Assign(const TPersistent& source) override;

private:
    TColor FColor = clBlack;
    TPenStyle FStyle = TPenStyle::psSolid;
    int FWidth = 1;
};

// --- Device contexts and the canvas -----------------------------------------

class TSurface;
class TEditLine;

// Where a canvas draws: a surface seen through a clip rectangle with the
// origin moved, or (with no surface) the screen, which only measures.
class PICKCHAR_API TDeviceContext {
public:
    TDeviceContext() = default;
    TDeviceContext(TSurface* surface, TPoint origin, TRect clip)
        : FSurface(surface), FOrigin(origin), FClip(clip) {}
    TSurface* Surface() const { return FSurface; }
    TPoint Origin() const { return FOrigin; }
    // In surface coordinates.
    const TRect& Clip() const { return FClip; }

private:
    TSurface* FSurface = nullptr;
    TPoint FOrigin;
    TRect FClip;
};
using HDC = TDeviceContext*;

// A device context of the whole screen, for measuring text; needs no display.
PICKCHAR_API HDC GetDC(std::nullptr_t);
PICKCHAR_API void ReleaseDC(std::nullptr_t, HDC dc);

// DrawText format flags.
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_EXPANDTABS = 0x40;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;
constexpr unsigned DT_EDITCONTROL = 0x2000;

class PICKCHAR_API TCanvas : public TPersistent {
public:
    TCanvas();
    ~TCanvas() override;
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    HDC Handle() const { return FHandle; }
    // Attaches a device context (or detaches with null); the canvas does
    // not own it.
    void SetHandle(HDC dc) { FHandle = dc; }
    bool HandleAllocated() const { return FHandle != nullptr; }

    TFont* Font() const { return FFont.get(); }
    TBrush* Brush() const { return FBrush.get(); }
    TPen* Pen() const { return FPen.get(); }

    // Paints the rectangle with the brush (nothing with bsClear).
    void FillRect(const TRect& rect);
    // Joins consecutive points with one-pixel lines in the pen colour; each
    // segment covers its start pixel and stops before its end point, so the
    // last point is not drawn. Pixel-exact, without anti-aliasing; a wider
    // pen draws squares of its width centred on those pixels.
    void Polyline(std::initializer_list<TPoint> points);
    void Polyline(std::span<const TPoint> points);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);

    // Size of `text` as one line in the canvas font; the height is the
    // font's line height, the same for every text (the empty one too). CR,
    // LF and NUL are left out; bytes that are not UTF-8 measure as U+FFFD.
    // Works without a handle: measuring needs no surface.
    TSize TextExtent(std::string_view text) const;
    int TextWidth(std::string_view text) const { return TextExtent(text).cx; }
    int TextHeight(std::string_view text) const { return TextExtent(text).cy; }
    // Draws one line at (x, y), with the brush as background unless bsClear.
    void TextOut(int x, int y, std::string_view text);
    // Draws a laid-out line (EditLine.h) in its own font and the canvas
    // font's colour, its top-left corner at (x, y), with no background;
    // only its pieces that can show within the clip are drawn.
    void DrawEditLine(int x, int y, const TEditLine& line);

    // Draws or (DT_CALCRECT) measures `text` in `rect` by the flags above:
    // prefix processing unless DT_NOPREFIX ('&' underlines the next
    // character, "&&" draws one '&'), clipping to the rectangle. Returns the
    // height of the text.
    //
    // CR, LF and CR LF end lines (DT_SINGLELINE drops them instead);
    // DT_WORDBREAK breaks at spaces, never inside a Latin word, and in text
    // with ideographs also between them and before or after them where
    // Unicode's line-breaking rules allow (no closing bracket, small kana or
    // long sound mark starts a line), as a Japanese system breaks. With
    // DT_EDITCONTROL too, a word wider than the rectangle is broken between
    // two graphemes, as an edit box breaks it: each line takes as much of
    // it as fits, one grapheme at least.
    // DT_CALCRECT draws nothing and sets right and bottom so the rectangle
    // just encloses the lines. DT_VCENTER and DT_BOTTOM work with
    // DT_SINGLELINE only. Text is drawn in the font colour; a solid brush
    // paints each line's cell behind it. An empty text has no lines
    // (height 0).
    int DrawText(std::string_view text, TRect& rect, unsigned format);

    // A one-pixel dotted outline along the inside of `rect`: every other
    // pixel of the outline, starting with the top-left corner, becomes
    // itself XOR the brush colour's RGB, so drawing it twice restores the
    // picture, and a brush of the background colour gives black dots.
    void DrawFocusRect(const TRect& rect);

    // Colour of the pixel at (x, y) in canvas coordinates, as 0xBBGGRR, or
    // CLR_INVALID outside the clip or without a surface; for tests and for
    // the colour arithmetic of controls.
    TColor Pixels(int x, int y) const;

private:
    HDC FHandle = nullptr;
    std::unique_ptr<TFont> FFont;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    TPoint FPenPos;
};

// Attaches a device context to a canvas for one scope and detaches it again
// however the scope ends, so a canvas is never left pointing at a context
// that is gone. Without a context given, the screen's, released at the end.
class PICKCHAR_API TCanvasDC {
public:
    TCanvasDC(TCanvas& canvas, HDC dc) : FCanvas(canvas) { canvas.SetHandle(dc); }
    explicit TCanvasDC(TCanvas& canvas) : FCanvas(canvas), FScreen(GetDC(nullptr)) { canvas.SetHandle(FScreen); }
    ~TCanvasDC() {
        FCanvas.SetHandle(nullptr);
        if (FScreen != nullptr) ReleaseDC(nullptr, FScreen);
    }
    TCanvasDC(const TCanvasDC&) = delete;
    TCanvasDC& operator=(const TCanvasDC&) = delete;

private:
    TCanvas& FCanvas;
    HDC FScreen = nullptr;
};

// The 3-D frame: `width` rings, each a polyline (left, bottom) -> (left,
// top) -> (right, top) in `topColor` and (right, top) -> (right, bottom) ->
// (left - 1, bottom) in `bottomColor`; `rect` shrinks by `width` on every side.
PICKCHAR_API void Frame3D(TCanvas& canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

}  // namespace pickchar
