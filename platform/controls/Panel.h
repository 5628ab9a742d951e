#pragma once
// TPanel: a container with raised or lowered bevels and a caption.

#include <cstdint>

#include "platform/core/Export.h"
#include "platform/controls/Alignment.h"
#include "platform/controls/CustomControl.h"

namespace pickchar {

// A panel's bevel: none, sunk into the panel, raised from it, or a ring of
// the panel's own colour.
enum class TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised, bvSpace };
constexpr TBevelCut bvNone = TBevelCut::bvNone;
constexpr TBevelCut bvLowered = TBevelCut::bvLowered;
constexpr TBevelCut bvRaised = TBevelCut::bvRaised;
constexpr TBevelCut bvSpace = TBevelCut::bvSpace;

// A container in the button face's colour, framed by an outer bevel and an
// inner one, each a pixel wide, with its caption in the middle (or at a
// side: Alignment). Aligned children fill what the bevels leave.
class PICKCHAR_API TPanel : public TCustomControl {
public:
    explicit TPanel(TComponent* AOwner);
    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment value);

protected:
    void Paint() override;
    void AdjustClientRect(TRect& rect) const override;
    std::unique_ptr<TAccessible> CreateAccessible() override;

private:
    bool IsPanelColorStored() const { return !ParentColor() && Color() != clBtnFace; }
    TBevelCut FBevelOuter = bvRaised;
    TBevelCut FBevelInner = bvNone;
    TAlignment FAlignment = taCenter;
};

}  // namespace pickchar
