#pragma once
// Reading form resources: the text object format ("object Name: TClass" ...
// "end") into a tree of components owned by a root such as a form.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/Classes.h"

namespace pickchar {

// A form resource that cannot be read. The message is finished text of the
// form "<source>(<line>): <reason>", or "Line <n>: <reason>" without a source
// name, and names the property where the fault lies in one.
class PICKCHAR_API EReadError : public Exception {
public:
    EReadError(const std::string& message, int line, std::string property, std::string reason)
        : Exception(message), FLine(line), FProperty(std::move(property)), FReason(std::move(reason)) {}

    int Line() const { return FLine; }
    // The property as the message names it ("PickChar1.Font.Height", or
    // "Caption" for one of the root's own), or empty.
    const std::string& Property() const { return FProperty; }
    // The message without its place, for tools that name the place their
    // own way ("FILE:LINE: reason").
    const std::string& Reason() const { return FReason; }

private:
    int FLine;
    std::string FProperty;
    std::string FReason;
};

// A form class asked for its resource and none is registered for it.
class PICKCHAR_API EResNotFound : public Exception {
public:
    using Exception::Exception;
};

// Reads the form resource `text` into the existing `root`: the outer
// object's class must be the root's class, its name becomes the root's Name,
// and the nested objects are created owned by the root and nested through
// SetParentComponent. After the tree is read, component references are
// resolved and Loaded runs for the root and then for each new component in
// creation order. Before that, every field that the root's class (or a base)
// declares for the reader must name a component of the root, made by this
// read or an earlier one (a base class's resource); the message of one that
// does not names the resource's object nearest to it. On any error the components created so far are freed, the
// root's fields that pointed at them are reset to null, the root's loading
// and reading flags are cleared, and EReadError is raised.
PICKCHAR_API void ReadComponentResource(TComponent& root, std::string_view text, std::string_view sourceName = {});

// Resources compiled into the program (see cmake/FormResources.cmake), by the
// class name of their outer object. `text` must have static storage; a second
// registration for the same class replaces the first.
PICKCHAR_API void RegisterFormResource(std::string_view className, std::string_view text, std::string_view sourceName);
PICKCHAR_API std::optional<std::string_view> FindFormResource(std::string_view className);

// Reads the resource registered for instance.ClassName() into `instance`;
// false, and nothing read, when there is none.
PICKCHAR_API bool InitInheritedComponent(TComponent& instance);

// Reads the resource registered for instance.ClassName() into `instance`;
// raises EResNotFound naming the class, the resource it looked for and the
// resources the program has, when there is none.
PICKCHAR_API void ReadRegisteredResource(TComponent& instance);

// The class name in the header of a resource ("object Name: TClass"), under
// which it is registered; empty when the text does not start with one.
PICKCHAR_API std::string ResourceClassName(std::string_view text);

// A doubt that checking a resource without its program leaves.
struct PICKCHAR_API TCheckWarning {
    int Line = 0;
    std::string Text;
};

// Checks the form resource `text` as the build does, without the program it
// belongs to: it is read as ReadComponentResource reads it, with the classes
// registered in this process, into a fresh root that is freed again.
// `programClasses` names the component classes of the program's own (its
// form class among them), which are not known here: the root is an
// instance of its own class when that is registered and not the program's,
// else of `rootClass` (a form resource is checked as a TForm); nested
// objects of the program's classes are parsed but not checked. A class that
// is neither registered nor the program's is a fault. Event values are not
// looked up, as the program's methods are not known either. Raises
// EReadError with the message the program would give; returns the
// warnings: a class the program lists that is also registered (its objects
// are left to the run, once for each such class).
PICKCHAR_API std::vector<TCheckWarning> CheckComponentResource(std::string_view text,
                                                               std::string_view sourceName,
                                                               const TClassInfo& rootClass,
                                                               const std::vector<std::string>& programClasses = {});

}  // namespace pickchar
