#pragma once
// The shared-memory buffers of one surface. Two take turns: the compositor
// reads the one last committed while the next frame goes into the other; a
// third is made only while both are held. Each buffer remembers what of the
// back buffer it lacks (what was presented through the others since it was
// last used), so a frame copies only that and what changed.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"
#include "platform/graphics/Surface.h"
#include "platform/backend/wayland/WaylandHeaders.h"

namespace pickchar {

class TWaylandBuffers {
public:
    explicit TWaylandBuffers(wl_shm* shm) : FShm(shm) {}
    ~TWaylandBuffers();
    TWaylandBuffers(const TWaylandBuffers&) = delete;
    TWaylandBuffers& operator=(const TWaylandBuffers&) = delete;

    // A buffer the size of `back` that the compositor does not hold, with
    // the back buffer's pixels in `damage` (device pixels) and wherever it
    // lagged behind; null while every buffer is held (OnReleased tells when
    // one comes back) or when memory for one cannot be had. The buffer is
    // then taken to be committed.
    wl_buffer* Take(TSurface& back, const TRect& damage);
    // A buffer the compositor held is free again.
    std::function<void()> OnReleased;
    // Forgets every buffer (the next frame is copied whole); held ones go
    // when the compositor lets go of them.
    void Clear();

private:
    struct TBuffer {
        TWaylandBuffers* Owner = nullptr;
        wl_buffer* Buffer = nullptr;
        void* Data = nullptr;
        std::size_t Bytes = 0;
        TSize Size;
        bool Held = false;     // committed and not yet released
        bool Retired = false;  // of an old size or cleared: destroyed on release
        TRect Stale;           // what it lacks of the back buffer
    };
    std::unique_ptr<TBuffer> Make(TSize size);
    static void Destroy(TBuffer& buffer);
    static void Released(void* data, wl_buffer* buffer);
    static const wl_buffer_listener Listener;

    wl_shm* FShm;
    std::vector<std::unique_ptr<TBuffer>> FBuffers;
    bool FReportedFailure = false;
};

}  // namespace pickchar
