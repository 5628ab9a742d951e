#pragma once
// What changed, told to clients as ATK signals, which the ATK-AT-SPI bridge
// sends on. The layer's notices are kept and told in a batch, when the loop
// next waits (or before the next key goes to the screen reader): one action
// makes several changes (an accelerator focuses a pick box and steps it),
// and a screen reader must hear them in an order in which it says each
// once. Each is told against what was last told, so a text assigned piece
// by piece is told once, as it ended.

#include <atk/atk.h>

#include <vector>

#include "platform/a11y/AtkWrapper.h"
#include "platform/controls/Accessible.h"

namespace pickchar {

class TAtkNotices {
public:
    explicit TAtkNotices(TAtkRegistry& registry) : FRegistry(registry) {}

    // Only objects a client may have seen have wrappers; for the others
    // there is nothing to compare with and no one to tell, except that a
    // window was activated or one took the focus, which makes its wrapper.
    void Add(TAccessible& object, TAccessibleChange change);
    // Tells the batch.
    void Flush();
    // `object` is being destroyed: what it had to tell goes with it.
    void Forget(TAccessible& object);
    void Clear();

private:
    void TellSelection(TAccessible& list, AtkObject* wrapper, const TAccessible* focus);

    struct TPending {
        TAccessible* Object;
        TAccessibleChange Change;
    };
    TAtkRegistry& FRegistry;
    std::vector<TPending> FPending;
    TAccessible* FFocused = nullptr;  // what the last batch told took the focus
};

}  // namespace pickchar
