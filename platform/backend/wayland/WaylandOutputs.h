#pragma once
// The compositor's outputs (monitors): each one's scale and size, as
// wl_output reports them, for the scale of the surfaces on them and the
// size of the screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/GraphicsTypes.h"
#include "platform/backend/wayland/WaylandHeaders.h"

namespace pickchar {

class TWaylandOutputs {
public:
    TWaylandOutputs() = default;
    ~TWaylandOutputs();
    TWaylandOutputs(const TWaylandOutputs&) = delete;
    TWaylandOutputs& operator=(const TWaylandOutputs&) = delete;

    // The registry announced an output (its global `name`), or took it away.
    void Add(wl_registry* registry, std::uint32_t name, std::uint32_t version);
    void Remove(std::uint32_t name);
    // Whether the output is one of these (and not, say, gone already).
    bool Knows(const wl_output* output) const;
    // The whole scale of an output, 1 for one not (or no longer) known.
    int ScaleOf(const wl_output* output) const;
    // The largest scale of all outputs, what a window gets before the
    // compositor says which outputs it is on.
    int LargestScale() const;
    // The largest output in its own logical pixels; 1024 x 768 while none
    // reported a size.
    TSize LargestLogicalSize() const;
    // Runs when an output's scale changed, or an output went away (then
    // after it is gone, so surfaces on it see it no more).
    std::function<void(const wl_output*)> OnChanged;

private:
    struct TOutput {
        TWaylandOutputs* Owner = nullptr;
        wl_output* Output = nullptr;
        std::uint32_t Name = 0;
        int Scale = 1;
        int PendingScale = 1;  // until done, from version 2 on
        TSize Mode;            // the current mode, device pixels
        std::uint32_t Version = 1;
    };
    static void Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                         int32_t);
    static void Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t);
    static void Done(void* data, wl_output*);
    static void Scale(void* data, wl_output*, int32_t factor);
    static void Name(void*, wl_output*, const char*);
    static void Description(void*, wl_output*, const char*);
    static const wl_output_listener Listener;
    void Apply(TOutput& output);

    std::vector<std::unique_ptr<TOutput>> FOutputs;
};

}  // namespace pickchar
