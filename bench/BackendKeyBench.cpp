// One key event through a window system's backend: Space pressed and
// released on a focused pick box, sent through the X server or the
// compositor as a keyboard's keys come (on X11 an XSendEvent to the form's
// window, on Wayland a virtual keyboard of the compositor's, made on the
// program's own connection), then read, translated, dispatched and painted.
// The backend is the one Application->Initialize() chooses, so the program
// runs once on an X display and once on a Wayland one (scripts/bench: on
// Xvfb and on a headless sway); their ratio is the Wayland backend's cost
// beside the X11 one's, the server's part included in both.

#include <benchmark/benchmark.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "KeyStrokeForm.h"
#include "platform/backend/wayland/WaylandBackend.h"
#include "platform/backend/x11/X11Backend.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"

// Xlib after the layer's headers, whose names its macros would rewrite.
#include <X11/Xlib.h>

namespace pickchar::bench {
namespace {

// Presses and releases Space as a keyboard would.
class TKeySender {
public:
    virtual ~TKeySender() = default;
    virtual void Send(bool down) = 0;
};

// Through the X server: an event sent to the form's window, as xdotool
// sends keys to a window that is not focused.
class TX11KeySender final : public TKeySender {
public:
    explicit TX11KeySender(unsigned long window) : FDisplay(XOpenDisplay(nullptr)), FWindow(window) {
        if (FDisplay != nullptr) FKeycode = XKeysymToKeycode(FDisplay, XStringToKeysym("space"));
    }
    ~TX11KeySender() override {
        if (FDisplay != nullptr) XCloseDisplay(FDisplay);
    }
    TX11KeySender(const TX11KeySender&) = delete;
    TX11KeySender& operator=(const TX11KeySender&) = delete;
    bool Ready() const { return FDisplay != nullptr && FKeycode != 0; }

    void Send(bool down) override {
        XEvent event{};
        XKeyEvent& key = event.xkey;
        key.type = down ? KeyPress : KeyRelease;
        key.display = FDisplay;
        key.window = FWindow;
        key.root = XDefaultRootWindow(FDisplay);
        key.time = CurrentTime;
        key.keycode = FKeycode;
        key.same_screen = True;
        XSendEvent(FDisplay, FWindow, True, down ? KeyPressMask : KeyReleaseMask, &event);
        XFlush(FDisplay);
    }

private:
    Display* FDisplay;
    unsigned long FWindow;
    unsigned FKeycode = 0;
};

// Through the compositor: a virtual keyboard on the seat, with xkbcommon's
// default keymap, made on the backend's own connection.
class TWaylandKeySender final : public TKeySender {
public:
    explicit TWaylandKeySender(wl_display* display) : FDisplay(display) {
        wl_registry* registry = wl_display_get_registry(FDisplay);
        wl_registry_add_listener(registry, &RegistryListener, this);
        wl_display_roundtrip(FDisplay);
        wl_registry_destroy(registry);
        if (FManager == nullptr || FSeat == nullptr) return;
        FKeyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(FManager, FSeat);
        xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap* keymap = xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
        char* text = keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
        if (text != nullptr) {
            const std::size_t size = std::strlen(text) + 1;
            const int fd = memfd_create("keymap", MFD_CLOEXEC);
            if (fd >= 0 && write(fd, text, size) == static_cast<ssize_t>(size)) {
                zwp_virtual_keyboard_v1_keymap(FKeyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                               static_cast<std::uint32_t>(size));
                FReady = true;
            }
            if (fd >= 0) close(fd);
            std::free(text);
        }
        if (keymap != nullptr) xkb_keymap_unref(keymap);
        xkb_context_unref(context);
        wl_display_flush(FDisplay);
    }
    ~TWaylandKeySender() override {
        if (FKeyboard != nullptr) zwp_virtual_keyboard_v1_destroy(FKeyboard);
        if (FManager != nullptr) zwp_virtual_keyboard_manager_v1_destroy(FManager);
        if (FSeat != nullptr) wl_seat_destroy(FSeat);
        wl_display_flush(FDisplay);
    }
    TWaylandKeySender(const TWaylandKeySender&) = delete;
    TWaylandKeySender& operator=(const TWaylandKeySender&) = delete;
    bool Ready() const { return FReady; }

    void Send(bool down) override {
        FTime += 1;
        zwp_virtual_keyboard_v1_key(FKeyboard, FTime, KEY_SPACE,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        wl_display_flush(FDisplay);
    }

private:
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* self = static_cast<TWaylandKeySender*>(data);
        const std::string_view which = interface;
        if (which == zwp_virtual_keyboard_manager_v1_interface.name && self->FManager == nullptr) {
            self->FManager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        } else if (which == wl_seat_interface.name && self->FSeat == nullptr) {
            self->FSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        }
    }
    static void GlobalRemove(void*, wl_registry*, uint32_t) {}
    static constexpr wl_registry_listener RegistryListener = {.global = &Global, .global_remove = &GlobalRemove};

    wl_display* FDisplay;
    zwp_virtual_keyboard_manager_v1* FManager = nullptr;
    wl_seat* FSeat = nullptr;
    zwp_virtual_keyboard_v1* FKeyboard = nullptr;
    std::uint32_t FTime = 0;
    bool FReady = false;
};

// Runs the loop until `done` holds, waiting for input between turns; false
// after five seconds without it.
bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Application->ProcessMessages();
        if (!done()) Backend().WaitEvents(std::chrono::milliseconds(20));
    }
    return true;
}

void BM_KeyThroughBackend(benchmark::State& state) {
    try {
        Application->Initialize();
    } catch (const EWindowSystemError& e) {
        state.SkipWithError(e.Message().c_str());
        return;
    }
    TKeyStrokeForm stroke;
    int ups = 0;
    stroke.Box->SetOnKeyUp([&ups](TObject*, TWord&, TShiftState) { ++ups; });
    stroke.Form.SetBounds(100, 100, 200, 60);
    stroke.Form.Show();
    std::unique_ptr<TKeySender> sender;
    if (wl_display* display = TWaylandBackend::Display(Backend())) {
        auto wayland = std::make_unique<TWaylandKeySender>(display);
        if (!wayland->Ready()) {
            state.SkipWithError("the compositor offers no virtual keyboard (zwp_virtual_keyboard_manager_v1)");
            return;
        }
        sender = std::move(wayland);
    } else {
        auto x11 = std::make_unique<TX11KeySender>(TX11Backend::WindowId(*stroke.Form.NativeWindow()));
        if (!x11->Ready()) {
            state.SkipWithError("the X display cannot be opened a second time");
            return;
        }
        sender = std::move(x11);
    }
    // The window shown and its box focused: keys sent until one is heard.
    const auto stroke_once = [&] {
        const int before = ups;
        sender->Send(true);
        sender->Send(false);
        return PumpUntil([&] { return ups > before; });
    };
    if (!PumpUntil([&] { return stroke.Box->Focused(); }) || !stroke_once()) {
        state.SkipWithError("the form never heard a key");
        return;
    }
    for (auto _ : state) {
        if (!stroke_once()) {
            state.SkipWithError("a key was lost");
            return;
        }
    }
    // Three events a stroke: the key down, the character it types, the key up.
    state.counters["event"] =
        benchmark::Counter(3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel(std::string(Backend().Name()));
}
BENCHMARK(BM_KeyThroughBackend)->UseRealTime();

}  // namespace
}  // namespace pickchar::bench
