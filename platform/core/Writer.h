#pragma once
// Writing a component tree as a form resource in the text object format that
// the reader takes (platform/core/Reader.h).

#include <string>

#include "platform/core/Export.h"
#include "platform/core/Classes.h"

namespace pickchar {

// A value that the format cannot express, such as an enumeration ordinal
// without a name.
class PICKCHAR_API EWriteError : public Exception {
public:
    using Exception::Exception;
};

// The root's properties, then its nested objects: the components the root
// owns whose GetParentComponent() is the object being written (or null, for
// the root). Properties follow their declaration order; those whose
// TPropInfo::Stored() is false are left out; sub-objects are written as
// dotted names. Reading the result gives the same property values.
PICKCHAR_API std::string WriteComponentResource(const TComponent& root);

}  // namespace pickchar
