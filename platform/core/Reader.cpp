#include "platform/core/Reader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/SysUtils.h"

namespace pickchar {

namespace {

// Deeper nesting than any real form needs; the limit keeps the recursive
// reader's stack bounded on hostile input.
constexpr int kMaxDepth = 64;
// The end of the Unicode range. LexString refuses a larger #N before AppendUtf8 is called with it.
constexpr std::uint32_t kMaxCodePoint = 0x10FFFF;

// The key form of a name. FNames, the warned classes and the resource registry all store and look
// up names through it, so a lookup that skips it would miss names written in another case.
std::string UpperIdent(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(UpCase(static_cast<unsigned char>(c)));
    return r;
}

// Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a short
// literal plus a temporary string.
std::string Quoted(std::string_view s) {
    std::string r;
    r.reserve(s.size() + 2);
    r.append(1, '\'').append(s).append(1, '\'');
    return r;
}

// Edits (insertions, deletions, changes, swaps of neighbours) from `a` to
// `b`, ASCII case ignored.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    // The same folding as UpperIdent uses, so a name that differs in case alone is at distance 0.
    auto same = [](char x, char y) {
        return UpCase(static_cast<unsigned char>(x)) == UpCase(static_cast<unsigned char>(y));
    };
    // Three rows of the table: two back, one back, this one.
    std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    // Row 0 of the table: making the first j letters of `b` out of nothing takes j insertions.
    for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // Replacing the letter costs one edit on top of the two shorter prefixes, and nothing
            // when both letters agree.
            const std::size_t change = last[j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1);
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, change});
            // Two swapped neighbours count as one edit instead of two changes. For "Lfet" and
            // "Left" at i = 3, j = 3 the letters match crosswise, before[1] is 0 for "L" against
            // "L", and the cell becomes 1.
            if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // Rotates the rows without copying: `before` takes row i - 1, `last` takes row i, and
        // `row` gets the oldest one, whose stale numbers the next pass overwrites from index 0 on.
        std::swap(before, last);
        std::swap(last, row);
    }
    // The finished row has been swapped into `last`. With an empty `a` the loop never runs and
    // this is still row 0, so the answer is the length of `b`.
    return last[b.size()];
}

// The candidate nearest to `name` when it is near enough to be a slip of
// the keyboard (an edit for every three letters), the first of equals;
// else empty.
std::string NearestName(std::string_view name, const std::vector<std::string_view>& candidates) {
    std::string_view best;
    // One more than the largest distance accepted, as the test below is strict. A name of 9
    // letters starts at 4 and accepts up to 3 edits; a name of 2 letters starts at 2 and accepts
    // one.
    std::size_t bestDistance = std::max<std::size_t>(1, name.size() / 3) + 1;
    for (const std::string_view c : candidates) {
        const std::size_t d = EditDistance(name, c);
        // Strictly less, so that among equally near candidates the earlier one stays.
        if (d < bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return std::string(best);
}

// Gives an empty string for an empty name, so callers can append the result to a message without
// testing whether there was a near match.
std::string DidYouMean(const std::string& nearest) {
    return nearest.empty() ? std::string() : " (did you mean " + nearest + "?)";
}

// The views point into `candidates`, which outlives the search; NearestName returns its own copy
// of the text.
std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates) {
    return DidYouMean(NearestName(name, std::vector<std::string_view>(candidates.begin(), candidates.end())));
}

// The published property of `cls` that `name` is most likely a slip for.
std::string NearestProperty(std::string_view name, const TClassInfo& cls) {
    std::vector<std::string_view> names;
    for (const TPropInfo* p : cls.Properties()) names.push_back(p->Name);
    return DidYouMean(NearestName(name, names));
}

// --- Lexer ------------------------------------------------------------------

enum class TTokenKind { Eof, Ident, Integer, Float, String, Symbol };

// One token of the text. A default one is the end of the text, which is what Next() returns when
// nothing is left. Text is a view into the resource, so it holds as long as that text does, while
// Str owns its bytes because quotes and codes have been decoded.
struct TToken {
    TTokenKind Kind = TTokenKind::Eof;
    int Line = 1;
    std::string_view Text;  // the token as it stands in the resource
    // The sign is already applied, and a hexadecimal number stands here as written; ReadInteger
    // decides whether it is a 32-bit pattern.
    std::int64_t Int = 0;   // Integer
    bool Hex = false;       // Integer written with '$'
    std::string Str;        // String: the bytes it stands for
    // String: a lone quoted byte or a lone #N with N <= 255, which is what a
    // character property accepts.
    std::optional<unsigned char> SingleByte;
    bool Single = false;  // String: one quoted run or one code, nothing joined
};

// Lexer faults carry no property; the reader adds it.
struct TLexError {
    int Line;
    std::string Text;  // starts in lower case, to follow "...: "
};

// Hands out tokens one by one and moves forward only. It keeps a view of the text, so the text
// must outlive it. A fault is thrown as TLexError with the position left inside the bad token,
// which is why the reader gives up at the first one.
class TLexer {
public:
    explicit TLexer(std::string_view text) : FText(text) {
        // A UTF-8 byte order mark is stepped over; otherwise its first byte would be reported as
        // invalid outside a string.
        if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
    }

    TToken Next() {
        SkipBlanks();
        TToken t;
        // Taken after the blanks, so the line is the one the token starts on and not the one the
        // previous token ended on.
        t.Line = FLine;
        // At the end the default token goes out, and again on each further call, so the parser may
        // look at the end as often as it needs.
        if (FPos >= FText.size()) return t;
        const std::size_t start = FPos;
        const char c = FText[FPos];
        if (IsAlpha(c)) {
            while (FPos < FText.size() && IsAlnum(FText[FPos])) ++FPos;
            t.Kind = TTokenKind::Ident;
        } else if (IsDigit(c) || c == '$' || ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
                                              (IsDigit(FText[FPos + 1]) || FText[FPos + 1] == '$'))) {
            // A sign belongs to a number when a digit or '$' follows it directly. Otherwise '+'
            // falls through to the symbols, where it joins strings, and '-' ends as an invalid
            // character.
            LexNumber(t);
        } else if (c == '\'' || c == '#') {
            LexString(t);
        } else if (std::string_view("=:[],+.(){}<>").find(c) != std::string_view::npos) {
            // '(', '{' and '<' are lexed although no value may start with them, so that Describe
            // can say what kind of value is not supported.
            ++FPos;
            t.Kind = TTokenKind::Symbol;
        } else {
            const auto b = static_cast<unsigned char>(c);
            // A printable character is shown as itself. Any other byte, such as part of a UTF-8
            // sequence or a control code, is given by number so the message does not carry it raw.
            if (b >= 0x21 && b < 0x7F) throw TLexError{FLine, std::string("invalid character '") + c + "'"};
            throw TLexError{FLine, "invalid byte #" + std::to_string(b) + " outside a string"};
        }
        t.Text = FText.substr(start, FPos - start);
        return t;
    }

private:
    static bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
    // The digit's value, or -1 for any other character, which is how Digits finds the end of a
    // number.
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // CR, LF and CR LF each end a line, as editors of every system save them.
    void SkipBlanks() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            // A CR counts as a line end only when no LF follows. For CR LF the CR is passed as a
            // blank and the LF adds the line, so the pair counts once.
            if (c == '\n' || (c == '\r' && (FPos + 1 == FText.size() || FText[FPos + 1] != '\n')))
                ++FLine;
            else if (c != ' ' && c != '\t' && c != '\r')
                break;
            ++FPos;
        }
    }

    // Digits of `base` into `value`; false on overflow of 64 unsigned bits.
    bool Digits(int base, std::uint64_t& value, std::size_t& count) {
        // An overflow clears `ok` but the loop goes on to the last digit, so that the message can
        // quote the number whole and the lexer does not stop in the middle of it.
        bool ok = true;
        for (; FPos < FText.size(); ++FPos, ++count) {
            const int d = base == 16 ? HexDigit(FText[FPos]) : (IsDigit(FText[FPos]) ? FText[FPos] - '0' : -1);
            if (d < 0) break;
            const auto ub = static_cast<std::uint64_t>(base);
            // Asks whether value * base + d would pass the maximum, without computing it. In base
            // 10, with the maximum ending in ...1615, a value of 1844674407370955161 followed by 6
            // is compared with ...160 and overflows, while followed by 5 it is compared with
            // ...161 and fits.
            if (value > (std::numeric_limits<std::uint64_t>::max() - static_cast<std::uint64_t>(d)) / ub) ok = false;
            // Wraps after an overflow, which is defined for unsigned numbers; LexNumber and
            // LexString refuse such an integer or code by the flag.
            value = value * ub + static_cast<std::uint64_t>(d);
        }
        return ok;
    }

    void LexNumber(TToken& t) {
        const std::size_t start = FPos;
        bool negative = false;
        // Next() has seen a digit or '$' after a sign, so the character read after this step
        // exists.
        if (FText[FPos] == '-' || FText[FPos] == '+') negative = FText[FPos++] == '-';
        t.Hex = FText[FPos] == '$';
        if (t.Hex) ++FPos;
        std::uint64_t value = 0;
        std::size_t count = 0;
        bool ok = Digits(t.Hex ? 16 : 10, value, count);
        t.Kind = TTokenKind::Integer;
        // A fraction needs a digit after the point. "1.5" becomes a Float, while "1." stays the
        // Integer 1 and leaves the point as a symbol of its own.
        if (!t.Hex && FPos + 1 < FText.size() && (FText[FPos] == '.' && IsDigit(FText[FPos + 1]))) {
            ++FPos;
            while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
            t.Kind = TTokenKind::Float;
        }
        if (!t.Hex && FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
            // Looks ahead with a separate position, so that an 'e' without digits behind it is not
            // taken. "2e5" and "2e-5" become a Float; for "2e" the position stays at the 'e' and
            // the test below refuses the number.
            std::size_t p = FPos + 1;
            if (p < FText.size() && (FText[p] == '-' || FText[p] == '+')) ++p;
            if (p < FText.size() && IsDigit(FText[p])) {
                FPos = p;
                while (FPos < FText.size() && IsDigit(FText[FPos])) ++FPos;
                t.Kind = TTokenKind::Float;
            }
        }
        const std::string_view text = FText.substr(start, FPos - start);
        // Refuses a '$' without digits and a number that runs into letters. "12ab" is reported as
        // one bad number instead of being split into 12 and the identifier ab.
        if (count == 0 || (FPos < FText.size() && IsAlnum(FText[FPos]))) {
            while (FPos < FText.size() && IsAlnum(FText[FPos])) ++FPos;
            throw TLexError{FLine, "invalid number " + std::string(FText.substr(start, FPos - start))};
        }
        // A Float keeps its text alone, and an overflow of its digits does not matter. ReadValue
        // has no kind that takes one; SkipValue steps over it.
        if (t.Kind == TTokenKind::Float) return;
        // The signed range reaches one further below zero than above it, so -9223372036854775808
        // is accepted and the same number without the sign is not.
        const auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1U : 0U);
        if (!ok || value > limit) throw TLexError{FLine, "the number " + std::string(text) + " is too large"};
        // The subtraction is done unsigned, where it wraps to the right bit pattern even for 2 to
        // the power of 63; negating that value as a signed number would overflow.
        t.Int = negative ? static_cast<std::int64_t>(0U - value) : static_cast<std::int64_t>(value);
    }

    // Quoted runs and #N codes joined without blanks: 'a'#13#10'b'.
    void LexString(TToken& t) {
        t.Kind = TTokenKind::String;
        // Counts quoted runs and codes alike: 'a'#13#10'b' has four pieces. One piece is the
        // condition for SingleByte below.
        int pieces = 0;
        bool quoted = false;
        std::uint32_t lastCode = 0;
        while (FPos < FText.size()) {
            if (FText[FPos] == '\'') {
                const int line = FLine;
                ++FPos;
                for (;;) {
                    // A quoted run may not cross a line end. Without this test a forgotten quote
                    // would swallow the following lines up to the next quote in the text; a real
                    // line break is written as #13#10.
                    if (FPos >= FText.size() || FText[FPos] == '\n' || FText[FPos] == '\r')
                        throw TLexError{line, "unterminated string"};
                    if (FText[FPos] == '\'') {
                        // A doubled quote stands for one quote, so 'it''s' gives it's. A closing
                        // quote right after the opening one, with no third quote behind it, gives
                        // the empty string.
                        if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                            t.Str.push_back('\'');
                            FPos += 2;
                            continue;
                        }
                        ++FPos;
                        break;
                    }
                    t.Str.push_back(FText[FPos++]);
                }
                // Tells which kind the latest piece was. It is read further down only when there
                // was a single piece.
                quoted = true;
            } else if (FText[FPos] == '#') {
                const std::size_t start = FPos++;
                // A code may be hexadecimal too: #$41 is the same as #65.
                const bool hex = FPos < FText.size() && FText[FPos] == '$';
                if (hex) ++FPos;
                std::uint64_t value = 0;
                std::size_t count = 0;
                const bool ok = Digits(hex ? 16 : 10, value, count);
                const std::string code(FText.substr(start, FPos - start));
                if (count == 0) throw TLexError{FLine, "'#' must be followed by a character code"};
                if (!ok || value > kMaxCodePoint)
                    throw TLexError{FLine, "invalid character code " + code + " (above U+10FFFF)"};
                // Surrogates are halves of UTF-16 pairs and have no valid UTF-8 form, so none may
                // reach AppendUtf8.
                if (value >= 0xD800 && value <= 0xDFFF)
                    throw TLexError{FLine, "invalid character code " + code + " (a UTF-16 surrogate)"};
                lastCode = static_cast<std::uint32_t>(value);
                // Codes above 127 become several bytes in Str: #233 adds the two bytes C3 A9.
                // SingleByte keeps the plain number 233, so the string and the character reading
                // of the same token differ on purpose.
                AppendUtf8(t.Str, lastCode);
                quoted = false;
            } else {
                break;
            }
            ++pieces;
        }
        t.Single = pieces == 1;
        // Measured in bytes, not letters: a quoted non-ASCII letter takes two or more bytes in
        // UTF-8 and so gives no SingleByte, nor does the empty string.
        if (t.Single && quoted && t.Str.size() == 1) t.SingleByte = static_cast<unsigned char>(t.Str[0]);
        if (t.Single && !quoted && lastCode <= 0xFF) t.SingleByte = static_cast<unsigned char>(lastCode);
    }

    std::string_view FText;
    std::size_t FPos = 0;
    int FLine = 1;
};

// Words a token so that it fits after "found" or "Unexpected" in a message.
std::string Describe(const TToken& t) {
    switch (t.Kind) {
        case TTokenKind::Eof:
            return "the end of the text";
        case TTokenKind::Ident:
            return Quoted(t.Text);
        case TTokenKind::Integer:
        case TTokenKind::Float:
            return "the number " + std::string(t.Text);
        case TTokenKind::String:
            return "a string";
        case TTokenKind::Symbol:
            break;
    }
    // The test for an empty text keeps the index valid; such a token lands in the default case.
    switch (t.Text.empty() ? ' ' : t.Text[0]) {
        case '(':
            return "'(' (lists are not supported)";
        case '{':
            return "'{' (binary data is not supported)";
        case '<':
            return "'<' (collections are not supported)";
        default:
            return Quoted(t.Text);
    }
}

// --- Reader -----------------------------------------------------------------

bool ListsClass(const std::vector<std::string>& classes, std::string_view name) {
    return std::any_of(classes.begin(), classes.end(), [&](const std::string& c) { return SameIdent(c, name); });
}

// A check without the program (CheckComponentResource): the component
// classes the program says are its own, and the warnings found.
struct TCheckMode {
    // Both references belong to the caller of the check and must outlive the reader, which adds to
    // the warnings while it reads.
    const std::vector<std::string>& ProgramClasses;
    std::vector<TCheckWarning>& Warnings;
    std::unordered_set<std::string> Warned;  // upper-cased classes warned about
};

// Reads one resource into one root, and is made for a single Read() call. The components it
// creates are owned by the root, not by the reader; FCreated lists them so that a failed read can
// delete them again.
class TResourceReader {
public:
    // `check` is null for a real read. The text and source are kept as views and the root as a
    // reference, so all must last until Read() returns.
    TResourceReader(TComponent& root, std::string_view text, std::string_view source, TCheckMode* check = nullptr)
        : FRoot(root), FLexer(text), FSource(source), FCheck(check) {}

    void Read() {
        try {
            // The root may already hold components, for instance from a base class's resource.
            // Their names go in before parsing so that ReadChild refuses a duplicate and
            // CheckFields can bind them; unnamed ones cannot clash and are left out.
            for (int i = 0; i < FRoot.ComponentCount(); ++i) {
                TComponent* c = FRoot.Components(i);
                if (c->Name().empty()) continue;
                FNames.emplace(UpperIdent(c->Name()), c);
                FEarlier.insert(c);
            }
            Advance();
            if (FTok.Kind == TTokenKind::Eof) Fail(FTok.Line, "The form resource is empty");
            ReadRoot();
            // The order of these three steps matters. The fields and the references need the
            // complete tree, and Loaded() comes last so that components find both already set.
            CheckFields();
            ResolveReferences();
            RunLoaded();
        } catch (...) {
            // Runs for any exception, also one a setter or Loaded() caused, and then throws the
            // same one on.
            Rollback();
            throw;
        }
    }

private:
    struct TCreated {
        TComponent* Component;
        int Line;
        std::string Label;  // its name, or its class for an unnamed one
    };
    // A component property whose value is still a name. ReadValue records it and ResolveReferences
    // sets it once all objects exist.
    struct TReference {
        TComponent* Holder;  // the component whose body holds the property
        // The object that has the property. It differs from Holder for a dotted path, where it is
        // the object the path leads to.
        TPersistent* Instance;
        const TPropInfo* Prop;
        std::string Target;
        int Line;
        // The full name for messages, kept here because FProperty has moved on by the time the
        // reference is resolved.
        std::string Property;
        // Set after the setter succeeded, so Rollback clears no property this read did not set.
        bool Resolved = false;
    };

    [[noreturn]] void Fail(int line, const std::string& text) const {
        std::string where = FSource.empty() ? "Line " + std::to_string(line)
                                            : std::string(FSource) + "(" + std::to_string(line) + ")";
        throw EReadError(where + ": " + text, line, FProperty, text);
    }
    // For faults of a value. FProperty must name the property by then, as it becomes part of the
    // message.
    [[noreturn]] void InvalidValue(int line, const std::string& detail) const {
        Fail(line, "Invalid property value for " + FProperty + ": " + detail);
    }

    void Advance() {
        try {
            FTok = FLexer.Next();
        } catch (const TLexError& e) {
            // FProperty is set while a value is read, so a lexer fault there is reported as an
            // invalid value of that property. Elsewhere the lexer's text stands alone and gets a
            // capital: "unterminated string" becomes "Unterminated string".
            if (!FProperty.empty()) InvalidValue(e.Line, e.Text);
            std::string text = e.Text;
            text[0] = static_cast<char>(UpCase(static_cast<unsigned char>(text[0])));
            Fail(e.Line, text);
        }
    }
    // Steps past the last token of a value: a fault in what follows belongs
    // to no property.
    void AdvancePastValue() {
        // The name is set aside during the step and put back afterwards, because callers still
        // need it for the setter's own errors.
        std::string saved = std::move(FProperty);
        FProperty.clear();
        Advance();
        FProperty = std::move(saved);
    }

    // The kind is tested first: the token at the end of the text has an empty Text, which must not
    // be indexed.
    bool IsSymbol(char c) const { return FTok.Kind == TTokenKind::Symbol && FTok.Text[0] == c; }
    bool IsKeyword(std::string_view kw) const { return FTok.Kind == TTokenKind::Ident && SameIdent(FTok.Text, kw); }
    // These words, like "end", are recognised by spelling and not by the lexer, so a property list
    // stops at them in any case of letters.
    bool AtObject() const { return IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline"); }

    std::string ExpectIdent(const char* what) {
        if (FTok.Kind != TTokenKind::Ident) Fail(FTok.Line, std::string(what) + " expected but " + Describe(FTok) + " found");
        // Copied before Advance() replaces the token. `what` opens the error message, so callers
        // pass it with a capital.
        std::string s(FTok.Text);
        Advance();
        return s;
    }

    struct THeader {
        int Line;
        std::string Keyword;
        std::string Name;
        std::string ClassName;
    };
    // Expects FTok at the keyword. The first identifier can be a name or a class, and the ':'
    // after it decides: "object Button1: TButton" gives both, "object TButton" gives a class and
    // an empty name.
    THeader ReadHeader() {
        THeader h{FTok.Line, std::string(FTok.Text), {}, {}};
        Advance();
        std::string first = ExpectIdent("A component name");
        if (IsSymbol(':')) {
            Advance();
            h.Name = std::move(first);
            h.ClassName = ExpectIdent("A class name");
        } else {
            h.ClassName = std::move(first);
        }
        return h;
    }

    void ReadRoot() {
        if (!AtObject()) Fail(FTok.Line, "'object' expected but " + Describe(FTok) + " found");
        if (IsKeyword("inline")) Fail(FTok.Line, "An inline object cannot be the root of a form resource");
        // There are no ancestor resources to merge, so an inherited root
        // reads like a plain object.
        THeader h = ReadHeader();
        FRootLine = h.Line;
        // A check reads into a stand-in for the program's own class.
        if (FCheck == nullptr && !SameIdent(h.ClassName, FRoot.ClassName()))
            Fail(h.Line, "The resource describes a " + h.ClassName + ", not a " + FRoot.ClassName());
        // In a check the class only has to be known, either listed as the program's own or
        // registered, because the root read into need not be of that class.
        if (FCheck != nullptr && !IsProgramClass(h.ClassName) && FindClass(h.ClassName) == nullptr)
            Fail(h.Line, UnknownClass(h.ClassName));
        if (!h.Name.empty()) {
            try {
                FRoot.SetName(h.Name);
            } catch (const std::exception& e) {
                // SetName may refuse the name; its error is reported again with the line of the
                // object.
                Fail(h.Line, ExceptionMessage(e));
            }
        }
        // Both flags go on before the first property is set. The reading flag covers an object's
        // own properties and ends in ReadBody; the loading flag stays on while the nested objects
        // are read too.
        FRoot.SetLoadingFlag(true);
        FRoot.SetReadingFlag(true);
        ReadBody(FRoot, {}, h, 0);
        if (FTok.Kind != TTokenKind::Eof)
            Fail(FTok.Line, "Unexpected " + Describe(FTok) + " after the end of the root object");
    }

    // Properties, then nested objects, then 'end'. `qualifier` prefixes the
    // property names in messages; it is empty for the root.
    void ReadBody(TComponent& component, const std::string& qualifier, const THeader& header, int depth) {
        while (FTok.Kind == TTokenKind::Ident && !AtObject() && !IsKeyword("end")) ReadProperty(component, qualifier);
        // Cleared between the two loops, so a parent is no longer reading when its first child is
        // created.
        component.SetReadingFlag(false);
        while (AtObject()) ReadChild(component, depth + 1);
        ReadEnd(header);
    }

    void ReadEnd(const THeader& header) {
        if (IsKeyword("end")) {
            Advance();
            return;
        }
        const std::string label = header.Name.empty() ? header.ClassName : header.Name;
        if (FTok.Kind == TTokenKind::Eof)
            Fail(FTok.Line, "Missing 'end' of object " + label + " (line " + std::to_string(header.Line) + ")");
        // An identifier can only turn up here after a nested object, as the property loop would
        // have taken it before. It is most likely a misplaced property, hence the hint.
        if (FTok.Kind == TTokenKind::Ident)
            Fail(FTok.Line, "'end' of object " + label + " expected but " + Describe(FTok) +
                                " found (properties must stand before the nested objects)");
        Fail(FTok.Line, "'end' of object " + label + " expected but " + Describe(FTok) + " found");
    }

    void ReadChild(TComponent& parent, int depth) {
        // The root has depth 0 and its children 1, so 64 levels of nested objects pass and the
        // next one is refused before it is created.
        if (depth > kMaxDepth)
            Fail(FTok.Line, "Objects are nested more than " + std::to_string(kMaxDepth) + " levels deep");
        if (!IsKeyword("object"))
            Fail(FTok.Line, Quoted(FTok.Text) + " objects are not supported here; nested objects must use 'object'");
        THeader h = ReadHeader();
        // Comes before FindClass, so in a check a class the program lists is skipped even when the
        // layer has registered one of that name.
        if (FCheck != nullptr && IsProgramClass(h.ClassName)) {
            SkipProgramObject(parent, h, depth);
            return;
        }
        const TClassInfo* cls = FindClass(h.ClassName);
        if (cls == nullptr) Fail(h.Line, UnknownClass(h.ClassName));
        if (cls->Factory() == nullptr) Fail(h.Line, "Class " + h.ClassName + " cannot be created from a form resource");
        std::string key = UpperIdent(h.Name);
        // Names are unique across the whole root, not just within a parent. Unnamed objects are
        // neither tested nor stored, so there may be several.
        if (!h.Name.empty() && FNames.count(key) != 0) Fail(h.Line, "A component named " + h.Name + " already exists");

        TComponent* c = nullptr;
        try {
            // The root owns every object at whatever depth; the nesting is expressed by
            // SetParentComponent below.
            c = cls->Factory()(&FRoot);
        } catch (const std::exception& e) {
            Fail(h.Line, "Cannot create " + (h.Name.empty() ? h.ClassName : h.Name) + ": " + ExceptionMessage(e));
        }
        // Recorded before anything else can fail, so that Rollback deletes the component even when
        // the owner test right below refuses it.
        FCreated.push_back({c, h.Line, h.Name.empty() ? h.ClassName : h.Name});
        if (c->Owner() != &FRoot) Fail(h.Line, "Class " + h.ClassName + " did not take the root as its owner");
        try {
            c->SetParentComponent(&parent);
            if (!h.Name.empty()) c->SetName(h.Name);
        } catch (const std::exception& e) {
            Fail(h.Line, ExceptionMessage(e));
        }
        if (!h.Name.empty()) {
            FNames.emplace(std::move(key), c);
            FObjects.push_back({h.Name, h.Line});
            // A field of the root's class with the object's name receives the component. Objects
            // without such a field are fine; the opposite case, a field without an object, is
            // caught in CheckFields.
            if (const TFieldInfo* field = FRoot.ClassType().FindField(h.Name)) {
                if (!field->Assign(FRoot, c))
                    Fail(h.Line, "Field " + field->Name + " of " + FRoot.ClassName() + " cannot hold a " + h.ClassName);
                // Added after the assignment succeeded, so Rollback resets just the fields that
                // were filled here.
                FAssignedFields.push_back(field);
            }
        }
        c->SetLoadingFlag(true);
        c->SetReadingFlag(true);
        // The label is a reference into FCreated, which may move its elements when a nested object
        // is added. ReadBody must therefore use it for the properties alone, before it reads the
        // first child.
        ReadBody(*c, FCreated.back().Label, h, depth);
    }

    // Needs FCheck; callers test for null first.
    bool IsProgramClass(std::string_view name) const { return ListsClass(FCheck->ProgramClasses, name); }

    // Says what the class is not, and the known class it may be a slip for.
    std::string UnknownClass(const std::string& name) const {
        std::vector<std::string_view> known;
        for (const TClassInfo* c : RegisteredClasses()) known.push_back(c->Name());
        // In a real read the registered classes are the whole choice. In a check the program's own
        // classes join the candidates.
        if (FCheck == nullptr) return "Class " + name + " not found" + DidYouMean(NearestName(name, known));
        for (const std::string& c : FCheck->ProgramClasses) known.push_back(c);
        return "Class " + name +
               " is neither a class of the component layer nor one of the program's own that the build lists "
               "(CLASSES of pickchar_add_form_resources)" +
               DidYouMean(NearestName(name, known));
    }

    // An object of a class the program says is its own: its properties are
    // parsed, not checked, and its own objects are checked as if they stood
    // in its parent. The program's class wins over one of the layer's of
    // the same name, as its registration replaces the layer's.
    void SkipProgramObject(TComponent& parent, const THeader& h, int depth) {
        const std::string label = h.Name.empty() ? h.ClassName : h.Name;
        // The insert is reached only for a class the layer also has, and succeeds once per class,
        // so many objects of one class give one warning, at the first of them.
        if (FindClass(h.ClassName) != nullptr && FCheck->Warned.insert(UpperIdent(h.ClassName)).second) {
            FCheck->Warnings.push_back(
                {h.Line, "Class " + h.ClassName + " is one of the component layer's, and the program lists it as "
                         "its own: its objects, " + label + " first, are checked when the program runs"});
        }
        if (!h.Name.empty()) {
            std::string key = UpperIdent(h.Name);
            if (FNames.count(key) != 0) Fail(h.Line, "A component named " + h.Name + " already exists");
            // A null component marks the name as taken by an object that was not created. It makes
            // duplicates fail, satisfies a field of that name, and lets ResolveReferences accept
            // references to it.
            FNames.emplace(std::move(key), nullptr);
            FObjects.push_back({h.Name, h.Line});
        }
        while (FTok.Kind == TTokenKind::Ident && !AtObject() && !IsKeyword("end")) SkipProperty(label);
        while (AtObject()) ReadChild(parent, depth + 1);
        ReadEnd(h);
    }

    // Follows the grammar of ReadProperty without looking anything up, so syntax faults in the
    // object are still found.
    void SkipProperty(const std::string& qualifier) {
        std::string dotted(FTok.Text);
        Advance();
        while (IsSymbol('.')) {
            Advance();
            dotted += "." + ExpectIdent("A property name");
        }
        // Set once the whole path is read, so FProperty is never a half-read name in a message.
        FProperty = qualifier + "." + dotted;
        if (!IsSymbol('=')) Fail(FTok.Line, "'=' expected after " + FProperty + " but " + Describe(FTok) + " found");
        Advance();
        SkipValue();
        FProperty.clear();
    }

    // Any value the reader could read for some property.
    void SkipValue() {
        switch (FTok.Kind) {
            case TTokenKind::Ident:
                AdvancePastValue();
                while (IsSymbol('.')) {
                    // A dotted identifier is let through here, though ReadValue refuses one for a
                    // component property, because nothing is known about the property's type.
                    Advance();
                    if (FTok.Kind != TTokenKind::Ident)
                        InvalidValue(FTok.Line, "expected an identifier after '.', found " + Describe(FTok));
                    AdvancePastValue();
                }
                return;
            case TTokenKind::Integer:
            case TTokenKind::Float:
                AdvancePastValue();
                return;
            case TTokenKind::String:
                // The string is joined and dropped; the call is there to step over all parts of
                // 'a' + 'b'.
                ReadString();
                return;
            case TTokenKind::Symbol:
                if (IsSymbol('[')) {
                    ReadSet(nullptr);
                    return;
                }
                break;
            case TTokenKind::Eof:
                break;
        }
        InvalidValue(FTok.Line, "expected a value, found " + Describe(FTok));
    }

    // Reads "Path = value". The path is resolved down to one object and one property before the
    // value is looked at, so an unknown property is reported ahead of a fault in its value.
    void ReadProperty(TComponent& component, const std::string& qualifier) {
        // Kept because the tokens move on; errors of the property itself are reported at its first
        // line even when the value spans several.
        const int line = FTok.Line;
        FHolder = &component;
        std::vector<std::string> path{std::string(FTok.Text)};
        std::string dotted = path.back();
        Advance();
        while (IsSymbol('.')) {
            Advance();
            path.push_back(ExpectIdent("A property name"));
            dotted += "." + path.back();
        }
        FProperty = qualifier.empty() ? dotted : qualifier + "." + dotted;
        if (!IsSymbol('=')) Fail(FTok.Line, "'=' expected after " + FProperty + " but " + Describe(FTok) + " found");

        TPersistent* target = &component;
        const TPropInfo* prop = nullptr;
        for (std::size_t i = 0; i < path.size(); ++i) {
            // For a path such as Font.Color the first round finds Font on the component, requires
            // it to be of class kind and steps into the object it holds; the second finds Color on
            // that object. A part that holds no object makes the whole path count as missing.
            prop = target->ClassType().FindProperty(path[i]);
            if (prop == nullptr)
                Fail(line, "Property " + FProperty + " does not exist" + NearestProperty(path[i], target->ClassType()));
            if (i + 1 < path.size() && prop->Kind != TTypeKind::tkClass)
                Fail(line, "Property " + FProperty + " does not exist");
            if (i + 1 < path.size()) {
                target = prop->GetObject(*target);
                if (target == nullptr) Fail(line, "Property " + FProperty + " does not exist");
            }
        }
        // Steps past the '=' with FProperty set, so a lexer fault in the first token of the value
        // names the property.
        Advance();
        ReadValue(*target, *prop, line);
        FProperty.clear();
    }

    void Assign(TPersistent& target, const TPropInfo& prop, const TPropValue& value, int line) {
        // A property without a setter is read-only. The value has been parsed by now, so a
        // malformed value is reported before this.
        if (!prop.Set) Fail(line, "Property " + FProperty + " is read-only");
        try {
            prop.Set(target, value);
        } catch (const std::exception& e) {
            Fail(line, "Cannot set " + FProperty + ": " + ExceptionMessage(e));
        }
    }

    // The property's kind decides which tokens are accepted. Each case checks the token, steps
    // past it and then assigns, so a bad value never reaches a setter.
    void ReadValue(TPersistent& target, const TPropInfo& prop, int line) {
        switch (prop.Kind) {
            case TTypeKind::tkInteger:
                Assign(target, prop, ReadInteger(prop), line);
                return;
            case TTypeKind::tkBoolean: {
                const bool value = IsKeyword("True");
                if (!value && !IsKeyword("False")) InvalidValue(FTok.Line, "expected True or False, found " + Describe(FTok));
                AdvancePastValue();
                Assign(target, prop, value, line);
                return;
            }
            case TTypeKind::tkChar: {
                if (FTok.Kind != TTokenKind::String)
                    InvalidValue(FTok.Line, "expected a character, found " + Describe(FTok));
                const int valueLine = FTok.Line;
                // The line and the byte are copied out first, as the step below replaces FTok.
                std::optional<unsigned char> byte = FTok.SingleByte;
                AdvancePastValue();
                // A '+' means more text is joined on, so the value is longer than one character
                // even if its first piece is not.
                if (IsSymbol('+') || !byte)
                    InvalidValue(valueLine, "expected a single character (one byte, or a code up to #255)");
                Assign(target, prop, static_cast<std::int64_t>(*byte), line);
                return;
            }
            case TTypeKind::tkString:
                Assign(target, prop, ReadString(), line);
                return;
            case TTypeKind::tkEnumeration: {
                if (FTok.Kind != TTokenKind::Ident)
                    InvalidValue(FTok.Line, "expected an identifier, found " + Describe(FTok));
                const auto ordinal = FindName(prop.ValueNames, FTok.Text);
                if (!ordinal)
                    InvalidValue(FTok.Line, "unknown value " + std::string(FTok.Text) + DidYouMean(FTok.Text, prop.ValueNames));
                AdvancePastValue();
                // The ordinal is the position of the identifier in ValueNames, so the order of
                // that list must match the enumeration.
                Assign(target, prop, static_cast<std::int64_t>(*ordinal), line);
                return;
            }
            case TTypeKind::tkSet:
                Assign(target, prop, ReadSet(&prop), line);
                return;
            case TTypeKind::tkClass:
                // InvalidValue does not return, so no break is needed and the next case is not
                // entered.
                InvalidValue(line, "an object takes its properties one by one, as " + FProperty + ".Name = ...");
            case TTypeKind::tkComponent: {
                if (FTok.Kind != TTokenKind::Ident)
                    InvalidValue(FTok.Line, "expected a component name, found " + Describe(FTok));
                std::string name(FTok.Text);
                AdvancePastValue();
                if (IsSymbol('.')) InvalidValue(FTok.Line, "references to components of other forms are not supported");
                // The word nil names no component, so there is nothing to wait for and the
                // property is cleared at once.
                if (SameIdent(name, "nil")) {
                    if (!prop.SetComponent) Fail(line, "Property " + FProperty + " is read-only");
                    try {
                        prop.SetComponent(target, nullptr);
                    } catch (const std::exception& e) {
                        Fail(line, "Cannot set " + FProperty + ": " + ExceptionMessage(e));
                    }
                    return;
                }
                // Resolved once the whole tree exists, so a reference may
                // name a component that stands further down.
                FReferences.push_back({FHolder, &target, &prop, std::move(name), line, FProperty});
                return;
            }
            case TTypeKind::tkMethod:
                ReadMethod(target, prop, line);
                return;
        }
    }

    static std::optional<std::size_t> FindName(const std::vector<std::string>& names, std::string_view name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (SameIdent(names[i], name)) return i;
        }
        return std::nullopt;
    }

    std::int64_t ReadInteger(const TPropInfo& prop) {
        std::int64_t value = 0;
        if (FTok.Kind == TTokenKind::Integer) {
            value = FTok.Int;
            // '$80000005' is the bit pattern of a 32-bit integer, as other
            // writers of this format store negative 32-bit values.
            constexpr std::int64_t i32min = std::numeric_limits<std::int32_t>::min();
            constexpr std::int64_t i32max = std::numeric_limits<std::int32_t>::max();
            constexpr std::int64_t u32max = std::numeric_limits<std::uint32_t>::max();
            // Applies to a hexadecimal number for a property with the full 32-bit range alone.
            // $80000005 is 2147483653, and subtracting 4294967296 gives -2147483643. In decimal,
            // or for a narrower range, the same number is out of range.
            if (FTok.Hex && prop.MinValue == i32min && prop.MaxValue == i32max && value > i32max && value <= u32max)
                value -= u32max + 1;
        } else if (FTok.Kind == TTokenKind::Ident && prop.Idents != nullptr) {
            // A property with an identifier map also takes a name for its number, compared without
            // case; the first match wins.
            const TIdentMapEntry* found = nullptr;
            for (const TIdentMapEntry& e : *prop.Idents) {
                if (SameIdent(e.Name, FTok.Text)) {
                    found = &e;
                    break;
                }
            }
            if (found == nullptr) {
                std::vector<std::string_view> names;
                for (const TIdentMapEntry& e : *prop.Idents) names.push_back(e.Name);
                InvalidValue(FTok.Line, "unknown identifier " + std::string(FTok.Text) +
                                            DidYouMean(NearestName(FTok.Text, names)));
            }
            value = found->Value;
        } else {
            InvalidValue(FTok.Line, "expected an integer, found " + Describe(FTok));
        }
        // Holds for named values as well as for numbers. It stands before the step past the token
        // because the message quotes the token's text.
        if (value < prop.MinValue || value > prop.MaxValue) {
            InvalidValue(FTok.Line, std::string(FTok.Text) + " is out of range (" + std::to_string(prop.MinValue) +
                                        ".." + std::to_string(prop.MaxValue) + ")");
        }
        AdvancePastValue();
        return value;
    }

    std::string ReadString() {
        if (FTok.Kind != TTokenKind::String) InvalidValue(FTok.Line, "expected a string, found " + Describe(FTok));
        // The bytes may be moved out, since the next step replaces the token anyway.
        std::string value = std::move(FTok.Str);
        AdvancePastValue();
        while (IsSymbol('+')) {
            // A plain Advance and not AdvancePastValue: the value is not complete after a '+', so
            // a lexer fault in the next piece still belongs to this property.
            Advance();
            if (FTok.Kind != TTokenKind::String)
                InvalidValue(FTok.Line, "expected a string after '+', found " + Describe(FTok));
            value += FTok.Str;
            AdvancePastValue();
        }
        return value;
    }

    // The bits of the set value of `prop`. Without a property (one of an
    // object only the program knows) any identifier or integer is an
    // element, a ',' may end the list, and the bits are none.
    std::int64_t ReadSet(const TPropInfo* prop) {
        if (!IsSymbol('[')) InvalidValue(FTok.Line, "expected a set in brackets, found " + Describe(FTok));
        Advance();
        std::uint64_t bits = 0;
        for (bool first = true;; first = false) {
            // For a known property ']' may close the set here only when it is empty; after a ','
            // an element must follow, so [a,] is refused.
            if (IsSymbol(']') && (first || prop == nullptr)) break;
            if (FTok.Kind != TTokenKind::Ident && (prop != nullptr || FTok.Kind != TTokenKind::Integer))
                InvalidValue(FTok.Line, "expected a set element, found " + Describe(FTok));
            if (prop != nullptr) {
                const auto ordinal = FindName(prop->ValueNames, FTok.Text);
                // The bits are kept in 64, so a name at a later position cannot be represented and
                // is treated as unknown.
                if (!ordinal || *ordinal >= 64)
                    InvalidValue(FTok.Line, "unknown element " + std::string(FTok.Text) +
                                                DidYouMean(FTok.Text, prop->ValueNames));
                // Each element sets the bit of its position: the first and the third name give 1 +
                // 4 = 5. Naming an element twice changes nothing.
                bits |= std::uint64_t{1} << *ordinal;
            }
            Advance();
            if (IsSymbol(']')) break;
            if (!IsSymbol(',')) InvalidValue(FTok.Line, "expected ',' or ']' in the set, found " + Describe(FTok));
            Advance();
        }
        AdvancePastValue();
        return static_cast<std::int64_t>(bits);
    }

    // Connects an event to a handler. The method is always looked up in the root's class and bound
    // to the root, also when the event belongs to a nested component.
    void ReadMethod(TPersistent& target, const TPropInfo& prop, int line) {
        if (FTok.Kind != TTokenKind::Ident) InvalidValue(FTok.Line, "expected a method name, found " + Describe(FTok));
        if (FCheck != nullptr) {  // the program's methods are not known here
            AdvancePastValue();
            return;
        }
        const TMethodInfo* method = FRoot.ClassType().FindMethod(FTok.Text);
        if (method == nullptr) {
            std::vector<std::string_view> names;
            // The suggestions are collected from the class and its ancestors.
            for (const TClassInfo* c = &FRoot.ClassType(); c != nullptr; c = c->Parent()) {
                for (const TMethodInfo& m : c->Methods()) names.push_back(m.Name);
            }
            InvalidValue(FTok.Line, FRoot.ClassName() + " has no published method " + std::string(FTok.Text) +
                                        DidYouMean(NearestName(FTok.Text, names)));
        }
        // Compared before binding, as the bound method is handed on to a setter that expects this
        // signature.
        if (method->Signature != prop.Signature)
            InvalidValue(FTok.Line, "method " + method->Name + " does not have the parameters of this event");
        AdvancePastValue();
        if (!prop.SetMethod) Fail(line, "Property " + FProperty + " is read-only");
        try {
            prop.SetMethod(target, method->Bind(FRoot), method->Name);
        } catch (const std::exception& e) {
            Fail(line, "Cannot set " + FProperty + ": " + ExceptionMessage(e));
        }
    }

    // Every field the root's class declares for the reader must name a
    // component of the root once the tree is read, so that no handler meets
    // a null pointer. A component an earlier read made (the resource of a
    // base class, read by its constructor) fills a field too, and is bound
    // to it here, as the reader binds those it creates. In a check, an
    // object of a class only the program knows fills the field of its name.
    void CheckFields() {
        std::vector<const TClassInfo*> classes;
        for (const TClassInfo* c = &FRoot.ClassType(); c != nullptr; c = c->Parent()) classes.push_back(c);
        // The list was built from the derived class upwards, so it is walked in reverse.
        for (auto c = classes.rbegin(); c != classes.rend(); ++c) {  // base classes first
            for (const TFieldInfo& field : (*c)->Fields()) {
                const auto named = FNames.find(UpperIdent(field.Name));
                if (named == FNames.end()) MissingField(field);
                TComponent* component = named->second;
                // Objects of this read were bound in ReadChild, and the null of a skipped program
                // object is never in FEarlier, so both are passed over here.
                if (FEarlier.count(component) == 0) continue;
                // Not noted in FAssignedFields: these components existed before the read and
                // Rollback leaves them alive, so the field may keep pointing at one.
                if (!field.Assign(FRoot, component))
                    Fail(FRootLine, "Field " + field.Name + " of " + FRoot.ClassName() + " cannot hold a " +
                                        component->ClassName());
            }
        }
    }

    // Names the field and the object of the resource it was most likely
    // meant for, at that object's line.
    [[noreturn]] void MissingField(const TFieldInfo& field) const {
        // An object that already fills another field is no candidate, since it was evidently not
        // meant for this one.
        std::vector<std::string_view> spare;  // the names no field takes
        for (const TNamedObject& o : FObjects) {
            if (FRoot.ClassType().FindField(o.Name) == nullptr) spare.push_back(o.Name);
        }
        const std::string nearest = NearestName(field.Name, spare);
        // Stays at the root's line when no object has a similar name.
        int line = FRootLine;
        for (const TNamedObject& o : FObjects) {
            if (!nearest.empty() && o.Name == nearest) {
                line = o.Line;
                break;
            }
        }
        Fail(line, "Field " + field.Name + " of " + FRoot.ClassName() +
                       " is left empty: the resource has no object named " + field.Name + DidYouMean(nearest));
    }

    void ResolveReferences() {
        for (TReference& r : FReferences) {
            // Put back so that messages name the property as if it were being read now.
            FProperty = r.Property;
            TComponent* c = nullptr;
            const auto named = FNames.find(UpperIdent(r.Target));
            // The root's own name is tried first, as the root is not in FNames. Then come the
            // names of the tree, and last a search in the root itself.
            if (!FRoot.Name().empty() && SameIdent(r.Target, FRoot.Name())) {
                c = &FRoot;
            } else if (named != FNames.end() && named->second != nullptr) {
                c = named->second;
            } else {
                c = FRoot.FindComponent(r.Target);  // renamed through a stored Name
            }
            // An object only the program knows (a check without it).
            if (c == nullptr && named != FNames.end()) continue;
            if (c == nullptr) {
                std::vector<std::string_view> names;
                if (!FRoot.Name().empty()) names.push_back(FRoot.Name());
                for (const TNamedObject& o : FObjects) names.push_back(o.Name);
                InvalidValue(r.Line, "component " + r.Target + " does not exist" +
                                         DidYouMean(NearestName(r.Target, names)));
            }
            // A property without this test accepts any component here, and its setter may still
            // refuse.
            if (r.Prop->AcceptsComponent && !r.Prop->AcceptsComponent(*c))
                InvalidValue(r.Line, r.Target + " is a " + c->ClassName() + ", which this property cannot hold");
            if (!r.Prop->SetComponent) Fail(r.Line, "Property " + FProperty + " is read-only");
            try {
                r.Prop->SetComponent(*r.Instance, c);
            } catch (const std::exception& e) {
                Fail(r.Line, "Cannot set " + FProperty + ": " + ExceptionMessage(e));
            }
            r.Resolved = true;
        }
        FProperty.clear();
    }

    void RunLoaded() {
        try {
            // The root goes first, then the components in the order they were created, which puts
            // a parent before its children.
            FRoot.Loaded();
        } catch (const std::exception& e) {
            Fail(FRootLine, "Cannot finish loading " + FRoot.ClassName() + ": " + ExceptionMessage(e));
        }
        for (const TCreated& c : FCreated) {
            try {
                c.Component->Loaded();
            } catch (const std::exception& e) {
                Fail(c.Line, "Cannot finish loading " + c.Label + ": " + ExceptionMessage(e));
            }
        }
    }

    void Rollback() noexcept {
        // Fields and references of the root are cleared while the components still exist, and only
        // then are these deleted. Property values the root has already received are not taken
        // back.
        for (const TFieldInfo* f : FAssignedFields) f->Assign(FRoot, nullptr);
        // The root outlives the failed read: it must not keep pointing at
        // the components about to go.
        for (const TReference& r : FReferences) {
            // A reference held by a created component needs no reset, since its holder is deleted
            // below.
            if (!r.Resolved || r.Holder != &FRoot) continue;
            try {
                r.Prop->SetComponent(*r.Instance, nullptr);
            } catch (...) {  // NOLINT(bugprone-empty-catch): a refusing setter keeps its value
            }
        }
        // Last created first, so a component never outlives what it is nested in.
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete it->Component;
        FCreated.clear();
        FRoot.SetLoadingFlag(false);
        FRoot.SetReadingFlag(false);
    }

    TComponent& FRoot;
    TLexer FLexer;
    std::string_view FSource;
    TToken FTok;
    // The line used for faults that belong to the root as a whole, such as a missing field or a
    // failing Loaded().
    int FRootLine = 1;
    std::string FProperty;  // the property being read, as messages name it
    std::vector<TCreated> FCreated;
    std::vector<const TFieldInfo*> FAssignedFields;
    std::vector<TReference> FReferences;
    // Set by ReadProperty to the component whose body is being read. It tells Rollback later
    // whether a reference hangs on the root or on a component that is going away.
    TComponent* FHolder = nullptr;
    TCheckMode* FCheck;
    // Upper-cased name -> component of the root; null for an object whose
    // class only the program knows (a check without it).
    std::unordered_map<std::string, TComponent*> FNames;
    // The named components the root had before this read.
    std::unordered_set<const TComponent*> FEarlier;
    struct TNamedObject {
        std::string Name;
        int Line;
    };
    std::vector<TNamedObject> FObjects;  // the resource's named objects, in order
};

}  // namespace

// Looks at the first few tokens and reads nothing further, so a text with faults further down
// still gives its class. The first word may be any identifier; ReadRoot is what insists on
// 'object' or 'inherited'. A text that does not start this way gives an empty string.
std::string ResourceClassName(std::string_view text) {
    try {
        TLexer lexer(text);
        const TToken keyword = lexer.Next();
        const TToken first = lexer.Next();
        if (keyword.Kind != TTokenKind::Ident || first.Kind != TTokenKind::Ident) return {};
        const TToken colon = lexer.Next();
        // Without a ':' the object has no name, and the identifier after the keyword is the class.
        if (colon.Kind != TTokenKind::Symbol || colon.Text != ":") return std::string(first.Text);
        const TToken cls = lexer.Next();
        return cls.Kind == TTokenKind::Ident ? std::string(cls.Text) : std::string();
    } catch (const TLexError&) {
        return {};
    }
}

namespace {

struct TRegisteredResource {
    // A view and not a copy: the registered text must stay in memory as long as the registry may
    // be asked for it. Source and ClassName are copies.
    std::string_view Text;
    std::string Source;
    std::string ClassName;  // as registered, for messages
};

// By upper-case class name, sorted: a program has a handful, so a sorted
// vector does what a map would, without a tree's code (the C++ runtime's,
// which a start would otherwise map for this alone).
using TResourceList = std::vector<std::pair<std::string, TRegisteredResource>>;

TResourceList& Resources() {
    // Filled by static registrars of other translation units, so it must
    // exist before the first of them runs.
    static TResourceList resources;
    return resources;
}

// Finds the first entry not less than the key: the match if there is one, else the place where
// inserting it keeps the list sorted.
TResourceList::iterator LowerBound(TResourceList& resources, const std::string& key) {
    return std::lower_bound(resources.begin(), resources.end(), key,
                            [](const auto& entry, const std::string& k) { return entry.first < k; });
}

// Expects a key made by UpperIdent. The pointer holds until the next registration, which may move
// the entries.
const TRegisteredResource* FindResource(const std::string& key) {
    auto& resources = Resources();
    const auto it = LowerBound(resources, key);
    return it != resources.end() && it->first == key ? &it->second : nullptr;
}

}  // namespace

void ReadComponentResource(TComponent& root, std::string_view text, std::string_view sourceName) {
    TResourceReader(root, text, sourceName).Read();
}

void RegisterFormResource(std::string_view className, std::string_view text, std::string_view sourceName) {
    auto& resources = Resources();
    std::string key = UpperIdent(className);
    TRegisteredResource resource{text, std::string(sourceName), std::string(className)};
    const auto it = LowerBound(resources, key);
    // A class registered again, in whatever case of letters, replaces the earlier text; otherwise
    // the entry goes in at its sorted place.
    if (it != resources.end() && it->first == key) {
        it->second = std::move(resource);
    } else {
        resources.emplace(it, std::move(key), std::move(resource));
    }
}

// Returns nothing when the class has no resource, which is different from a resource whose text is
// empty.
std::optional<std::string_view> FindFormResource(std::string_view className) {
    const TRegisteredResource* found = FindResource(UpperIdent(className));
    if (found == nullptr) return std::nullopt;
    return found->Text;
}

void ReadRegisteredResource(TComponent& instance) {
    // Does the reading itself when there is a resource. All that follows builds the message for
    // the case that there is none.
    if (InitInheritedComponent(instance)) return;
    std::string known;
    for (const auto& entry : Resources()) {
        const TRegisteredResource& r = entry.second;
        // Adds the separator before each entry but the first.
        known += known.empty() ? "" : ", ";
        known += r.Source.empty() ? r.ClassName : r.ClassName + " (" + r.Source + ")";
    }
    // A form class of the program's own that leaves out its ClassType()
    // override reads as the registered class it derives from.
    const std::string what = FindClass(instance.ClassName()) != nullptr
                                 ? ". " + instance.ClassName() +
                                       " is a registered class: a class derived from it names itself to the reader "
                                       "by overriding ClassType() to return its StaticClassInfo()"
                                 : ". A resource is compiled into the program by pickchar_add_form_resources (CMake), "
                                   "or from the source that pickchar-formcheck --output writes";
    throw EResNotFound("No form resource for class " + instance.ClassName() +
                       ": the program has no resource whose outer object is 'object Name: " + instance.ClassName() +
                       "'; " + (known.empty() ? "it has no form resources at all" : "it has resources for " + known) +
                       what);
}

std::vector<TCheckWarning> CheckComponentResource(std::string_view text, std::string_view sourceName,
                                                  const TClassInfo& rootClass,
                                                  const std::vector<std::string>& programClasses) {
    const std::string rootName = ResourceClassName(text);
    const TClassInfo* cls = ListsClass(programClasses, rootName) ? nullptr : FindClass(rootName);
    if (cls == nullptr || cls->Factory() == nullptr) cls = &rootClass;
    if (cls->Factory() == nullptr) throw Exception("CheckComponentResource: " + cls->Name() + " cannot be created");
    // Created without an owner, so the pointer here owns it and the whole tree goes away on
    // return, after a failed read too.
    const std::unique_ptr<TComponent> root(cls->Factory()(nullptr));
    std::vector<TCheckWarning> warnings;
    TCheckMode check{programClasses, warnings, {}};
    // A fault in the resource leaves as an exception and the warnings are lost with it; they are
    // returned for a resource that reads to the end.
    TResourceReader(*root, text, sourceName, &check).Read();
    return warnings;
}

// The form for a class that may have no resource: it returns false and leaves the instance
// untouched, where ReadRegisteredResource throws.
bool InitInheritedComponent(TComponent& instance) {
    const TRegisteredResource* found = FindResource(UpperIdent(instance.ClassName()));
    if (found == nullptr) return false;
    // Its own copy of the name: a registration while reading could move the entry.
    const std::string source = found->Source;
    // The view of the text is copied into the call, so after this point nothing depends on
    // `found`, which a registration could leave dangling.
    ReadComponentResource(instance, found->Text, source);
    return true;
}

}  // namespace pickchar
