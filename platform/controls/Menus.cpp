/*
 * Describes TPopupMenu as a creatable class that derives from TComponent and adds no published
 * properties of its own.
 */
#include "platform/controls/Menus.h"

namespace pickchar {

const TClassInfo& TPopupMenu::StaticClassInfo() {
    static const TClassInfo info = TClassInfo::Of<TPopupMenu>(
        "TPopupMenu", &TComponent::StaticClassInfo(), [](TClassBuilder<TPopupMenu>& b) { b.Creatable(); });
    return info;
}
const TClassInfo& TPopupMenu::ClassType() const { return StaticClassInfo(); }

}  // namespace pickchar
