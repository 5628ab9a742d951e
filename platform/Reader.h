#pragma once
// Reading form resources: the text object format ("object Name: TClass" ...
// "end") into a tree of components owned by a root such as a form.

#include <optional>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/Classes.h"

namespace pickchar {

// A form resource that cannot be read. The message is finished text of the
// form "<source>(<line>): <text>", or "Line <n>: <text>" without a source
// name, and names the property where the fault lies in one.
class PICKCHAR_API EReadError : public Exception {
public:
    EReadError(const std::string& message, int line, std::string property)
        : Exception(message), FLine(line), FProperty(std::move(property)) {}

    int Line() const { return FLine; }
    // The property as the message names it ("PickChar1.Font.Height", or
    // "Caption" for one of the root's own), or empty.
    const std::string& Property() const { return FProperty; }

private:
    int FLine;
    std::string FProperty;
};

// Reads the form resource `text` into the existing `root`: the outer
// object's class must be the root's class, its name becomes the root's Name,
// and the nested objects are created owned by the root and nested through
// SetParentComponent. After the tree is read, component references are
// resolved and Loaded runs for the root and then for each new component in
// creation order. On any error the components created so far are freed, the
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

}  // namespace pickchar
