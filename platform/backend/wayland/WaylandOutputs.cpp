/*
 * Tracks the outputs the registry announces and answers questions about their scale and size. Add
 * binds an output and makes its entry the listener's data, so later events fill that entry. A
 * scale waits in PendingScale until Done passes the entry to Apply, while a size counts as soon as
 * Mode arrives. OnChanged runs for a changed scale and for a removal, not for a new size.
 */
#include "platform/backend/wayland/WaylandOutputs.h"

#include <algorithm>

namespace pickchar {

const wl_output_listener TWaylandOutputs::Listener = {
    .geometry = &TWaylandOutputs::Geometry,
    .mode = &TWaylandOutputs::Mode,
    .done = &TWaylandOutputs::Done,
    .scale = &TWaylandOutputs::Scale,
    .name = &TWaylandOutputs::Name,
    .description = &TWaylandOutputs::Description,
};

TWaylandOutputs::~TWaylandOutputs() {
    for (auto& output : FOutputs) {
        if (output->Version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
            wl_output_release(output->Output);
        else
            wl_output_destroy(output->Output);
    }
}

void TWaylandOutputs::Add(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
    auto output = std::make_unique<TOutput>();
    output->Owner = this;
    output->Name = name;
    // Listener has handlers up to version 4, so a higher offer is bound at 4, while an offer of 2
    // stays 2.
    output->Version = std::min<std::uint32_t>(version, 4);
    output->Output =
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, output->Version));
    // The entry lives on the heap, so the pointer given here stays good when FOutputs grows or
    // drops other entries.
    wl_output_add_listener(output->Output, &Listener, output.get());
    FOutputs.push_back(std::move(output));
}

void TWaylandOutputs::Remove(std::uint32_t name) {
    const auto found =
        std::find_if(FOutputs.begin(), FOutputs.end(), [name](const auto& o) { return o->Name == name; });
    if (found == FOutputs.end()) return;
    // Out of the list before OnChanged runs, so that Knows then gives false and ScaleOf 1 for it;
    // the proxy is let go only afterwards, so the pointer passed is still valid during the call.
    std::unique_ptr<TOutput> gone = std::move(*found);
    FOutputs.erase(found);
    if (OnChanged) OnChanged(gone->Output);
    if (gone->Version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(gone->Output);
    else
        wl_output_destroy(gone->Output);
}

bool TWaylandOutputs::Knows(const wl_output* output) const {
    return std::any_of(FOutputs.begin(), FOutputs.end(), [output](const auto& o) { return o->Output == output; });
}

int TWaylandOutputs::ScaleOf(const wl_output* output) const {
    for (const auto& o : FOutputs) {
        if (o->Output == output) return o->Scale;
    }
    return 1;
}

int TWaylandOutputs::LargestScale() const {
    int largest = 1;
    for (const auto& o : FOutputs) largest = std::max(largest, o->Scale);
    return largest;
}

TSize TWaylandOutputs::LargestLogicalSize() const {
    TSize largest{0, 0};
    for (const auto& o : FOutputs) {
        // Compared by logical area: 3840 x 2160 at scale 2 counts as 1920 x 1080 and loses to 2560
        // x 1440 at scale 1. The products are taken in 64 bits so that large sizes cannot overflow
        // int.
        const TSize logical{o->Mode.cx / o->Scale, o->Mode.cy / o->Scale};
        if (static_cast<long long>(logical.cx) * logical.cy > static_cast<long long>(largest.cx) * largest.cy) {
            largest = logical;
        }
    }
    return largest.cx > 0 && largest.cy > 0 ? largest : TSize{1024, 768};
}

void TWaylandOutputs::Geometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                               const char*, int32_t) {}

void TWaylandOutputs::Mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* output = static_cast<TOutput*>(data);
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) output->Mode = TSize{std::max(0, width), std::max(0, height)};
}

// Version 1 sends no done: its scale is always 1.
void TWaylandOutputs::Done(void* data, wl_output*) { static_cast<TOutput*>(data)->Owner->Apply(*static_cast<TOutput*>(data)); }

void TWaylandOutputs::Scale(void* data, wl_output*, int32_t factor) {
    // Never below 1, since LargestLogicalSize divides by the applied scale.
    static_cast<TOutput*>(data)->PendingScale = std::max(1, factor);
}

void TWaylandOutputs::Name(void*, wl_output*, const char*) {}

void TWaylandOutputs::Description(void*, wl_output*, const char*) {}

void TWaylandOutputs::Apply(TOutput& output) {
    // An output that reports scale 1 at first matches the default and causes no OnChanged.
    if (output.PendingScale == output.Scale) return;
    output.Scale = output.PendingScale;
    if (OnChanged) OnChanged(output.Output);
}

}  // namespace pickchar
