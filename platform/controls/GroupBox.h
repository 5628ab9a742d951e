#pragma once
// TGroupBox: a frame round related controls, with its caption in the frame.

#include "platform/core/Export.h"
#include "platform/controls/CustomControl.h"

namespace pickchar {

// An etched frame with its caption in the top edge; a container whose
// aligned children fill the inside of the frame, below the caption. Its
// caption's accelerator focuses the first control inside.
class PICKCHAR_API TGroupBox : public TCustomControl {
public:
    explicit TGroupBox(TComponent* AOwner);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    void WndProc(TMessage& message) override;

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) const override;
    std::unique_ptr<TAccessible> CreateAccessible() override;

private:
    // The height of a line of the caption's font.
    int CaptionHeight() const;
};

}  // namespace pickchar
