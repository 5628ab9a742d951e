/*
 * Turns a component tree into the text object format that the form reader takes. The
 * TResourceWriter constructor first groups the root's components by parent; Write then descends
 * from the root, and WriteObject emits a header, the stored properties, the children and the
 * closing line of each object. Value renders a property by its kind, with strings passing through
 * StringPieces and StringValue to be quoted and wrapped. The text gathers in FOut, and a value
 * without a written form raises EWriteError, so the caller gets the whole text or none.
 */
#include "platform/core/Writer.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/core/SysUtils.h"

namespace pickchar {

namespace {

// Columns of quoted text and codes before a string continues on the next
// line with '+'.
constexpr std::size_t kStringLineWidth = 64;

// "#N", built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a
// short literal plus a temporary string.
std::string CharCode(std::int64_t code) {
    std::string r(1, '#');
    r.append(std::to_string(code));
    return r;
}

// Pieces of a string literal: quoted runs of printable ASCII (and of bytes
// that are no UTF-8, which the reader takes verbatim inside quotes) and #N
// codes for control characters and non-ASCII characters.
std::vector<std::string> StringPieces(std::string_view s) {
    std::vector<std::string> pieces;
    std::string run;
    auto flushRun = [&] {
        if (!run.empty()) pieces.push_back("'" + run + "'");
        run.clear();
    };
    std::size_t runWidth = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) {
            // A byte that starts no well-formed sequence falls through and joins the quoted run as
            // it is.
            if (auto cp = DecodeUtf8(s, i)) {
                flushRun();
                runWidth = 0;
                pieces.push_back(CharCode(cp->first));
                i += cp->second;
                continue;
            }
        } else if (b < 0x20 || b == 0x7F) {
            flushRun();
            runWidth = 0;
            pieces.push_back(CharCode(b));
            ++i;
            continue;
        }
        // A run never outgrows a line by itself, counting each doubled quote.
        const std::size_t width = b == '\'' ? 2 : 1;
        // The 2 leaves room for the enclosing quotes, so a run holds at most 62 columns. A run cut
        // here has at least 61, which makes StringValue put the next quoted piece on a new line;
        // side by side, their touching quotes would read as a doubled quote.
        if (runWidth + width > kStringLineWidth - 2) {
            flushRun();
            runWidth = 0;
        }
        run.append(width, s[i]);
        runWidth += width;
        ++i;
    }
    flushRun();
    // The empty string still needs a literal, because WriteProperties drops a property whose value
    // text is empty.
    if (pieces.empty()) pieces.emplace_back("''");
    return pieces;
}

class TResourceWriter {
public:
    explicit TResourceWriter(const TComponent& root) : FRoot(root) {
        for (int i = 0; i < root.ComponentCount(); ++i) {
            const TComponent* c = root.Components(i);
            const TComponent* parent = c->GetParentComponent();
            // Components without a parent component hang directly under the root; siblings keep
            // the order of root.Components.
            FChildren[parent == nullptr ? &root : parent].push_back(c);
        }
    }

    std::string Write() {
        WriteObject(FRoot, 0);
        // Moving FOut out makes a writer good for one call of Write.
        return std::move(FOut);
    }

private:
    void WriteObject(const TComponent& c, int level) {
        const std::string indent(static_cast<std::size_t>(level) * 2, ' ');
        FOut += indent + "object ";
        if (!c.Name().empty()) FOut += c.Name() + ": ";
        FOut += c.ClassName() + "\n";
        // Set before the properties are written because Unwritable reads it; the children
        // overwrite it later, when this object no longer needs it.
        FLabel = c.Name().empty() ? c.ClassName() : c.Name();
        WriteProperties(c, {}, indent + "  ");
        if (auto it = FChildren.find(&c); it != FChildren.end()) {
            for (const TComponent* child : it->second) WriteObject(*child, level + 1);
        }
        FOut += indent + "end\n";
    }

    // Sub-objects are flattened into dotted names: for a property Font the call recurses with the
    // prefix "Font.", so its Height is written as "Font.Height = ...". A null sub-object writes
    // nothing.
    void WriteProperties(const TPersistent& instance, const std::string& prefix, const std::string& indent) {
        for (const TPropInfo* p : instance.ClassType().Properties()) {
            if (!p->Stored(instance)) continue;
            const std::string name = prefix + p->Name;
            if (p->Kind == TTypeKind::tkClass) {
                if (const TPersistent* sub = p->GetObject(instance)) WriteProperties(*sub, name + ".", indent);
                continue;
            }
            std::string value = Value(instance, *p, name, indent);
            if (!value.empty()) FOut += indent + name + " = " + value + "\n";
        }
    }

    [[noreturn]] void Unwritable(const std::string& name, const std::string& why) const {
        throw EWriteError("Cannot write " + FLabel + "." + name + ": " + why);
    }

    // The value as it stands after "Name = "; empty to leave the property out.
    std::string Value(const TPersistent& instance, const TPropInfo& p, const std::string& name,
                      const std::string& indent) const {
        switch (p.Kind) {
            case TTypeKind::tkInteger: {
                const std::int64_t v = std::get<std::int64_t>(p.Get(instance));
                if (p.Idents != nullptr) {
                    // The first entry with this value wins; without one the plain number is
                    // written.
                    for (const TIdentMapEntry& e : *p.Idents) {
                        if (e.Value == v) return std::string(e.Name);
                    }
                }
                return std::to_string(v);
            }
            case TTypeKind::tkBoolean:
                return std::get<bool>(p.Get(instance)) ? "True" : "False";
            case TTypeKind::tkChar: {
                const std::int64_t v = std::get<std::int64_t>(p.Get(instance));
                if (v == '\'') return "''''";
                if (v >= 0x20 && v < 0x7F) return std::string{'\'', static_cast<char>(v), '\''};
                return CharCode(v);
            }
            case TTypeKind::tkString:
                return StringValue(std::get<std::string>(p.Get(instance)), indent);
            case TTypeKind::tkEnumeration: {
                const std::int64_t v = std::get<std::int64_t>(p.Get(instance));
                if (v < 0 || static_cast<std::uint64_t>(v) >= p.ValueNames.size())
                    Unwritable(name, "the value " + std::to_string(v) + " has no name");
                return p.ValueNames[static_cast<std::size_t>(v)];
            }
            case TTypeKind::tkSet: {
                const auto bits = static_cast<std::uint64_t>(std::get<std::int64_t>(p.Get(instance)));
                std::string out = "[";
                // Names follow bit order: the value 5 with the names a, b, c gives "[a, c]", and 0
                // gives "[]". A set bit past the last name raises instead of being dropped.
                for (std::size_t i = 0; i < 64; ++i) {
                    if ((bits & (std::uint64_t{1} << i)) == 0) continue;
                    if (i >= p.ValueNames.size()) Unwritable(name, "element " + std::to_string(i) + " has no name");
                    if (out.size() > 1) out += ", ";
                    out += p.ValueNames[i];
                }
                return out + "]";
            }
            case TTypeKind::tkComponent: {
                const TComponent* c = p.GetComponent(instance);
                // References are written by name, so a null or unnamed target leaves the property
                // out, before its owner is looked at.
                if (c == nullptr || c->Name().empty()) return {};
                // The root is admitted separately, since it is not among the components it owns.
                if (c != &FRoot && c->Owner() != &FRoot)
                    Unwritable(name, "it refers to " + c->Name() + ", which belongs to another form");
                return c->Name();
            }
            case TTypeKind::tkMethod:
                return p.GetMethodName(instance);
            case TTypeKind::tkClass:
                // WriteProperties handles this kind itself and does not pass it here.
                break;
        }
        return {};
    }

    static std::string StringValue(std::string_view s, const std::string& indent) {
        std::string out;
        std::size_t column = 0;
        for (const std::string& piece : StringPieces(s)) {
            // `column` counts the literal alone, not the indent or the property name. A text of
            // 100 letters comes as pieces of 64 and 40 columns; 64 + 40 exceeds 64, so the second
            // starts a new line after " +".
            if (column > 0 && column + piece.size() > kStringLineWidth) {
                out += " +\n" + indent + "  ";
                column = 0;
            }
            out += piece;
            column += piece.size();
        }
        return out;
    }

    const TComponent& FRoot;
    std::unordered_map<const TComponent*, std::vector<const TComponent*>> FChildren;
    std::string FOut;
    std::string FLabel;  // the object being written, for messages
};

}  // namespace

// The writer lives for this expression only, so its reference to `root` and its borrowed component
// pointers do not outlast the call.
std::string WriteComponentResource(const TComponent& root) { return TResourceWriter(root).Write(); }

}  // namespace pickchar
