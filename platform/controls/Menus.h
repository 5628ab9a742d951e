#pragma once
// The pop-up menu, as far as controls refer to one: a component that form
// resources can name in a control's PopupMenu property. No menu behaviour.

#include "platform/core/Export.h"
#include "platform/core/Classes.h"

namespace pickchar {

class PICKCHAR_API TPopupMenu : public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner) : TComponent(AOwner) {}
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;
};

}  // namespace pickchar
