#pragma once
// A stand-in for a Japanese input method in hiragana mode, so tests can
// show what happens to keys that pass through one, without a server: one
// per headless window, like an input context.

#include <set>
#include <string>

#include "platform/core/Export.h"
#include "platform/backend/Backend.h"

namespace pickchar {

// Letters compose (romaji, shown as hiragana where it knows the syllable);
// while something is composed, Return or Space commits it, Backspace takes
// back a letter, Escape drops it, and every other key is eaten, as a
// conversion would use it. With nothing composed, Space commits a
// full-width space and other keys pass. Keys with Ctrl or Alt always pass.
// The release of a key whose press it took is taken too. What it composes
// shows as its preedit (Preedit), the cursor at its end.
class PICKCHAR_API THeadlessInputMethod {
public:
    // Whether it takes the key down; `commit` receives the text it commits
    // because of it, empty for none. Releases are TakeRelease's.
    bool Filter(const TKeyTranslation& key, std::string& commit);
    // Whether it took the press of this key, so that its release is not
    // reported: forgets the press.
    bool TakeRelease(TWord key);
    // Ends the composition and returns its text.
    std::string Reset();
    // The letters typed so far, and what they show as (か for "ka").
    const std::string& Composition() const { return FComposition; }
    TComposition Preedit() const;

private:
    std::string FComposition;
    std::set<TWord> FTaken;
};

}  // namespace pickchar
