#pragma once
// The font map the text engine loads its fonts through: Pango's own for
// cairo, with one change that a TOwnFontSet scope switches on.
//
// Pango itemizes a text with a font set for each language it derives from
// a script: in a face for Japanese, the Japanese characters come from the
// face's own font set and its Latin letters from a second one for "en",
// although both begin with the same font. Each font set costs fontconfig a
// substitution, a match and a sort of every installed font. While a scope
// is open, every font set but an emoji one is loaded for the context's
// language, so a text that the face's first font draws whole is itemized
// within the face's own font set. The items keep the languages Pango
// derives for them, which shaping uses; a fontconfig rule that picks fonts
// by language is asked only for the face's.
//
// Only the GUI thread uses it, as it does the engine.

#include <pango/pango.h>

namespace pickchar {

// A new font map of that kind, or Pango's own unchanged where its type
// cannot be derived from; the caller owns the reference.
PangoFontMap* NewTextFontMap();

class TOwnFontSet {
public:
    explicit TOwnFontSet(bool on);
    ~TOwnFontSet();
    TOwnFontSet(const TOwnFontSet&) = delete;
    TOwnFontSet& operator=(const TOwnFontSet&) = delete;

private:
    bool FWasOn;
};

}  // namespace pickchar
