/*
 * Keeps the doubly linked list that starts at a control's FReferences and runs through its links,
 * entering, leaving and handing over a place in constant time without allocating. A null FPrev
 * marks the first link, so removing or replacing that one has to update the control's list head.
 */
#include "platform/controls/ControlRef.h"

#include "platform/controls/Control.h"

namespace pickchar {

void TControlLink::Attach(TControl* target) noexcept {
    FTarget = target;
    if (target == nullptr) return;
    // Nothing is unlinked here, so the link must be in no list, as Reset ensures.
    FPrev = nullptr;
    FNext = target->FReferences;
    if (FNext != nullptr) FNext->FPrev = this;
    target->FReferences = this;
}

void TControlLink::Detach() noexcept {
    if (FTarget == nullptr) return;
    if (FPrev != nullptr) {
        FPrev->FNext = FNext;
    } else {
        FTarget->FReferences = FNext;
    }
    if (FNext != nullptr) FNext->FPrev = FPrev;
    FTarget = nullptr;
    FPrev = nullptr;
    FNext = nullptr;
}

void TControlLink::TakePlaceOf(TControlLink& other) noexcept {
    FTarget = other.FTarget;
    FPrev = other.FPrev;
    FNext = other.FNext;
    if (FTarget != nullptr) {
        if (FPrev != nullptr) {
            FPrev->FNext = this;
        } else {
            FTarget->FReferences = this;
        }
        if (FNext != nullptr) FNext->FPrev = this;
    }
    other.FTarget = nullptr;
    other.FPrev = nullptr;
    other.FNext = nullptr;
}

}  // namespace pickchar
