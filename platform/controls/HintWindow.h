#pragma once
// THintWindow: the window that shows a control's hint.

#include <memory>
#include <string>

#include "platform/core/Export.h"
#include "platform/controls/CustomControl.h"
#include "platform/backend/Backend.h"

namespace pickchar {

// The window that shows a control's Hint after the pointer rests on it.
class PICKCHAR_API THintWindow : public TCustomControl {
public:
    explicit THintWindow(TComponent* AOwner);
    ~THintWindow() override;
    void ActivateHint(TPoint screenPos, const std::string& text);
    void ReleaseHandle();
    bool IsShown() const;
    const std::string& HintText() const { return Text(); }

protected:
    void Paint() override;

private:
    class TSink;
    std::unique_ptr<TSink> FSink;
    std::unique_ptr<TNativeWindow> FWindow;
};

}  // namespace pickchar
