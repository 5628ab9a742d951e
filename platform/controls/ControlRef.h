#pragma once
// TControlRef: a pointer to a control that becomes null when the control is
// destroyed. Each control keeps the list of the references to it and nulls
// them in its destructor, so whoever keeps a control (the form its focused,
// active and hovered control, the application the captured one or the
// target of a posted message) never has to be told that it went.

#include "platform/core/Export.h"

namespace pickchar {

class TControl;

// The untyped part: one link of the list that the control keeps.
class PICKCHAR_API TControlLink {
public:
    TControl* Get() const { return FTarget; }

protected:
    TControlLink() = default;
    explicit TControlLink(TControl* target) noexcept { Attach(target); }
    TControlLink(const TControlLink& other) noexcept { Attach(other.FTarget); }
    TControlLink& operator=(const TControlLink& other) noexcept {
        Reset(other.FTarget);
        return *this;
    }
    // A move takes the other's place in the list, which leaves it null.
    TControlLink(TControlLink&& other) noexcept { TakePlaceOf(other); }
    TControlLink& operator=(TControlLink&& other) noexcept {
        if (this != &other) {
            Detach();
            TakePlaceOf(other);
        }
        return *this;
    }
    ~TControlLink() { Detach(); }
    void Reset(TControl* target) noexcept {
        if (target == FTarget) return;
        Detach();
        Attach(target);
    }

private:
    friend class TControl;
    void Attach(TControl* target) noexcept;
    void Detach() noexcept;
    void TakePlaceOf(TControlLink& other) noexcept;

    TControl* FTarget = nullptr;
    TControlLink* FPrev = nullptr;
    TControlLink* FNext = nullptr;
};

// Made from, and read as, the plain pointer it stands for.
template <class T>
class TControlRef : private TControlLink {
public:
    TControlRef() = default;
    TControlRef(T* control) noexcept : TControlLink(control) {}
    TControlRef& operator=(T* control) noexcept {
        Reset(control);
        return *this;
    }

    T* Get() const { return static_cast<T*>(TControlLink::Get()); }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
};

}  // namespace pickchar
