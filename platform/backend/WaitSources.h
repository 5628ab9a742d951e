#pragma once
// Work the message loop waits on beside the window system: descriptors to
// watch and deadlines, such as the connection of the accessibility bridge.
// Each backend merges the sources into its own wait, so the program stays
// one thread that sleeps in one poll() and wakes for whichever comes first.

#include <poll.h>

#include <span>
#include <vector>

#include "platform/core/Export.h"

namespace pickchar {

class PICKCHAR_API TWaitSource {
public:
    virtual ~TWaitSource() = default;
    // Before a wait: appends the descriptors to watch to `fds` and lowers
    // `timeoutMs` (-1 for no limit) to when the source next has work. Every
    // Prepare is followed by one Dispatch, unless the source is removed in
    // between; what Prepare takes hold of, removal must let go.
    virtual void Prepare(std::vector<pollfd>& fds, int& timeoutMs) = 0;
    // After the wait: the descriptors Prepare appended, with what poll()
    // found (nothing when the wait was cut short).
    virtual void Dispatch(std::span<const pollfd> fds) = 0;
};

// A source stays registered until removed; it must be removed before it
// is destroyed. Both may happen inside a Dispatch.
PICKCHAR_API void AddWaitSource(TWaitSource& source);
PICKCHAR_API void RemoveWaitSource(TWaitSource& source);
PICKCHAR_API bool HaveWaitSources();

// Waits on the backend's own descriptors and every source's for at most
// `timeoutMs` (-1: until something comes), then lets each source handle
// what it found. `own` receives poll()'s results. False when poll() failed
// for a reason other than a signal.
PICKCHAR_API bool WaitWithSources(std::span<pollfd> own, int timeoutMs);

// Lets the sources handle what has arrived, without waiting: for a loop
// that is busy and polls instead of waiting. At most once a millisecond,
// so a burst of input is not slowed by the sources' own work.
PICKCHAR_API void ServeWaitSources();

}  // namespace pickchar
