/*
 * Copies frames from a window's back buffer into shared memory the compositor can read. Take picks
 * or makes a buffer that is not held, brings it up to date and marks it Held; Released clears that
 * mark when the compositor has finished reading. Stale ties the buffers together: what goes into
 * one is noted as lacking in the others. Take and Clear leave Held buffers alone; one no longer
 * wanted is marked Retired and goes on its release.
 */
#include "platform/backend/wayland/WaylandBuffers.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cairo.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pickchar {

const wl_buffer_listener TWaylandBuffers::Listener = {
    .release = &TWaylandBuffers::Released,
};

TWaylandBuffers::~TWaylandBuffers() {
    for (auto& buffer : FBuffers) Destroy(*buffer);
}

void TWaylandBuffers::Destroy(TBuffer& buffer) {
    if (buffer.Buffer != nullptr) wl_buffer_destroy(buffer.Buffer);
    if (buffer.Data != nullptr) munmap(buffer.Data, buffer.Bytes);
    buffer.Buffer = nullptr;
    buffer.Data = nullptr;
}

void TWaylandBuffers::Clear() {
    std::erase_if(FBuffers, [](std::unique_ptr<TBuffer>& b) {
        if (b->Held) {
            b->Retired = true;
            return false;
        }
        Destroy(*b);
        return true;
    });
}

// The pixels are cairo's ARGB32, always opaque, which is XRGB8888 in the
// compositor's terms; every compositor takes that format.
std::unique_ptr<TWaylandBuffers::TBuffer> TWaylandBuffers::Make(TSize size) {
    // Four bytes a pixel with no padding: 800 x 600 gives a stride of 3200 and 1,920,000 bytes.
    const std::size_t stride = static_cast<std::size_t>(size.cx) * 4;
    const std::size_t bytes = stride * static_cast<std::size_t>(size.cy);
    const int fd = memfd_create("pickchar-buffer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    // The size is checked before ftruncate because the pool and its buffers take signed 32-bit
    // sizes.
    if (fd < 0 || bytes > static_cast<std::size_t>(INT32_MAX) || ftruncate(fd, static_cast<off_t>(bytes)) != 0) {
        const int error = errno;
        if (fd >= 0) close(fd);
        if (!FReportedFailure) {
            FReportedFailure = true;
            std::fprintf(stderr, "A window of %d x %d pixels cannot get its shared memory (%s); it is not shown.\n",
                         size.cx, size.cy, bytes > static_cast<std::size_t>(INT32_MAX) ? "too large" : std::strerror(error));
        }
        return nullptr;
    }
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    // The compositor may map the file as long as it likes; it cannot shrink.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
    wl_shm_pool* pool = wl_shm_create_pool(FShm, fd, static_cast<int32_t>(bytes));
    auto buffer = std::make_unique<TBuffer>();
    buffer->Owner = this;
    buffer->Buffer = wl_shm_pool_create_buffer(pool, 0, size.cx, size.cy, static_cast<int32_t>(stride),
                                               WL_SHM_FORMAT_XRGB8888);
    // The buffer keeps the pool's memory alive and the mapping outlasts the descriptor, so both
    // can go at once.
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer->Data = data;
    buffer->Bytes = bytes;
    buffer->Size = size;
    // A new buffer lacks everything, so its first use copies the whole surface.
    buffer->Stale = Rect(0, 0, size.cx, size.cy);
    wl_buffer_add_listener(buffer->Buffer, &Listener, buffer.get());
    return buffer;
}

wl_buffer* TWaylandBuffers::Take(TSurface& back, const TRect& damage) {
    const TSize size{back.Width(), back.Height()};
    for (auto& b : FBuffers) {
        if (b->Size != size) b->Retired = true;
    }
    std::erase_if(FBuffers, [](std::unique_ptr<TBuffer>& b) {
        if (!b->Retired || b->Held) return false;
        Destroy(*b);
        return true;
    });
    TBuffer* free = nullptr;
    for (auto& b : FBuffers) {
        if (!b->Retired && !b->Held) free = b.get();
    }
    constexpr std::size_t MostBuffers = 3;
    if (free == nullptr) {
        // No damage has been noted at this point, so after a null the caller has to pass the same
        // damage again.
        if (FBuffers.size() >= MostBuffers) return nullptr;
        auto made = Make(size);
        if (made == nullptr) return nullptr;
        free = made.get();
        FBuffers.push_back(std::move(made));
    }
    const TRect bounds = back.Bounds();
    // Example: a frame with damage (0,0)-(10,10) went into another buffer, so this one has that as
    // Stale; with new damage (20,20)-(30,30) the copy is their bounding box, (0,0)-(30,30).
    // Cutting it to the bounds keeps memcpy inside both images.
    const TRect copy = IntersectRect(UnionRect(free->Stale, damage), bounds);
    if (!copy.IsEmpty()) {
        cairo_surface_t* image = back.CairoSurface();
        // Cairo may have drawing pending; the flush puts it into the pixels before they are read
        // directly.
        cairo_surface_flush(image);
        const unsigned char* from = cairo_image_surface_get_data(image);
        const auto fromStride = static_cast<std::size_t>(cairo_image_surface_get_stride(image));
        const std::size_t toStride = static_cast<std::size_t>(size.cx) * 4;
        auto* to = static_cast<unsigned char*>(free->Data);
        const std::size_t left = static_cast<std::size_t>(copy.Left) * 4;
        const std::size_t width = static_cast<std::size_t>(copy.Width()) * 4;
        // Rows are copied one by one, as cairo's stride may be wider than the buffer's.
        for (int y = copy.Top; y < copy.Bottom; ++y) {
            const auto row = static_cast<std::size_t>(y);
            std::memcpy(to + row * toStride + left, from + row * fromStride + left, width);
        }
    }
    for (auto& b : FBuffers) {
        if (b.get() != free) b->Stale = UnionRect(b->Stale, IntersectRect(damage, bounds));
    }
    free->Stale = TRect{};
    free->Held = true;
    return free->Buffer;
}

void TWaylandBuffers::Released(void* data, wl_buffer*) {
    auto* buffer = static_cast<TBuffer*>(data);
    TWaylandBuffers* owner = buffer->Owner;
    buffer->Held = false;
    if (buffer->Retired) {
        // Erasing frees the TBuffer that `data` points to, so nothing may touch it afterwards.
        std::erase_if(owner->FBuffers, [buffer](std::unique_ptr<TBuffer>& b) {
            if (b.get() != buffer) return false;
            Destroy(*b);
            return true;
        });
        return;
    }
    if (owner->OnReleased) owner->OnReleased();
}

}  // namespace pickchar
