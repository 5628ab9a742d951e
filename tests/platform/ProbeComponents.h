/*
 * Lets a test see in what order a form resource is applied to its components, and in what state
 * they are at each step. Setters write an entry through Record before they store the value, so the
 * log keeps the order of the calls. Each class describes its properties in a table built once, on
 * first use, and chained to its base class's table; RegisterProbes must run before these classes
 * can be looked up by name. The log, its switch and the two counters are shared by the whole
 * process and are not reset here, so a test has to clear what it compares.
 */
#pragma once
// Components for the form-resource tests. A probe records in one shared log
// its construction, nesting, naming, each setter call with the loading and
// reading flags it saw, and Loaded; the probe root adds published methods and
// fields the reader binds by name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"

namespace pickchar::probe {

// The inline function with a static inside gives the sources that include this header one common
// log. The reference lets a caller read it and clear it.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}
// Off for benchmarks, which measure the reader and not the log.
inline bool& Logging() {
    static bool on = true;
    return on;
}
// Drops the entry when logging is off. The text has been built by then, which is why the Note
// methods below test the switch themselves first.
inline void Record(std::string entry) {
    if (Logging()) Log().push_back(std::move(entry));
}
// Counts TProbe objects only; the roots do not add to it. Together with Destroyed it shows whether
// the probes made during a failed read were also freed.
inline int& Constructed() {
    static int n = 0;
    return n;
}
inline int& Destroyed() {
    static int n = 0;
    return n;
}

// Gives "[LR]" while a component is both loading and reading, "[L-]" when reading has ended but
// loading has not, and "[--]" outside both.
inline std::string Flags(const TComponent& c) {
    std::string f = "[";
    f += c.ComponentState().Contains(TComponentStateItem::csLoading) ? 'L' : '-';
    f += c.ComponentState().Contains(TComponentStateItem::csReading) ? 'R' : '-';
    return f + "]";
}

// The order matters: the names given to b.Enum and b.Set below are listed in the same order as the
// values here. A value added in the middle needs its name at the same place.
enum class TProbeKind : std::uint8_t { pkNone, pkSmall, pkLarge };
enum class TProbeMode : std::uint8_t { pmAlpha, pmBeta, pmGamma };
using TProbeModes = TSet<TProbeMode, std::uint8_t>;
using TKeyProbeEvent = TEvent<void(TObject* Sender, int& Key)>;

constexpr std::uint32_t clBlack = 0;
constexpr std::uint32_t clRed = 0x0000FF;
// The top bit is set, so the value does not fit a signed 32-bit integer; colours are therefore
// kept unsigned throughout.
constexpr std::uint32_t clWindow = 0x80000005;

inline const TIdentMap& ProbeColors() {
    static const TIdentMap idents{{clBlack, "clBlack"}, {clRed, "clRed"}, {clWindow, "clWindow"}};
    return idents;
}

// The nested object of a probe. It has no component name or state of its own, so its entries carry
// those of its owner, as in "Probe1.Font.Height=-11 [LR]".
class TProbeFont : public TPersistent {
public:
    // The owner is not owned here and must outlive the font. It is still being built when its
    // pointer is passed in, so the constructor only stores it.
    explicit TProbeFont(const TComponent* owner) : FOwner(owner) {}
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassInfo::Of<TProbeFont>(
            "TProbeFont", &TPersistent::StaticClassInfo(), [](TClassBuilder<TProbeFont>& b) {
                b.Integer("Height", &TProbeFont::Height, &TProbeFont::SetHeight, 0);
                // The default has to stay the same as FName's initial value; the two are written
                // separately, and so are those of the probe's properties.
                b.String("Name", &TProbeFont::Name, &TProbeFont::SetName, std::string("Sans"));
            });
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    int Height() const { return FHeight; }
    void SetHeight(int value) {
        Note("Height=" + std::to_string(value));
        FHeight = value;
    }
    const std::string& Name() const { return FName; }
    void SetName(const std::string& value) {
        Note("Name=" + value);
        FName = value;
    }

private:
    void Note(const std::string& what) const {
        if (Logging()) Record(FOwner->Name() + ".Font." + what + " " + Flags(*FOwner));
    }
    const TComponent* FOwner;
    int FHeight = 0;
    std::string FName = "Sans";
};

class TProbe : public TComponent {
public:
    // The "create" entry has no name in it, because the component gets one only later through
    // SetName.
    explicit TProbe(TComponent* owner) : TComponent(owner), FFont(std::make_unique<TProbeFont>(this)) {
        ++Constructed();
        Record("create " + Flags(*this));
    }
    ~TProbe() override { ++Destroyed(); }

    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info =
            TClassInfo::Of<TProbe>("TProbe", &TComponent::StaticClassInfo(), [](TClassBuilder<TProbe>& b) {
                b.Creatable();
                b.Integer("Value", &TProbe::Value, &TProbe::SetValue, 0);
                b.Integer("Color", &TProbe::Color, &TProbe::SetColor, clBlack, &ProbeColors());
                b.Boolean("Enabled", &TProbe::Enabled, &TProbe::SetEnabled, true);
                b.Char("Letter", &TProbe::Letter, &TProbe::SetLetter, TChar{'a'});
                b.String("Caption", &TProbe::Caption, &TProbe::SetCaption, std::string());
                b.Enum("Kind", &TProbe::Kind, &TProbe::SetKind, {"pkNone", "pkSmall", "pkLarge"}, TProbeKind::pkNone);
                b.Set("Modes", &TProbe::Modes, &TProbe::SetModes, {"pmAlpha", "pmBeta", "pmGamma"},
                      TProbeModes{TProbeMode::pmAlpha});
                // A getter and no setter: the font belongs to the probe, and its properties are
                // set on the existing object rather than by replacing it.
                b.Object("Font", &TProbe::Font);
                b.Component("Buddy", &TProbe::Buddy, &TProbe::SetBuddy);
                b.Event("OnClick", &TProbe::OnClick, &TProbe::SetOnClick);
                b.Event("OnKey", &TProbe::OnKey, &TProbe::SetOnKey);
            });
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    // Recorded before the base class takes the name, so the entry is there even if that call
    // throws.
    void SetName(const std::string& value) override {
        Record("name " + value + " " + Flags(*this));
        TComponent::SetName(value);
    }
    TComponent* GetParentComponent() const override { return FParent; }
    // The parent must not be null, since its name and flags go into the entry. The probe's own
    // name is in it too, empty if nesting comes before naming, so the log shows which came first.
    void SetParentComponent(TComponent* parent) override {
        Record("nest '" + Name() + "' in " + parent->Name() + " " + Flags(*this) + " parent " + Flags(*parent));
        FParent = parent;
    }
    // The flags are those before the base class's Loaded runs. A caption of "!loaded" makes the
    // call throw after its entry and before the base call, which lets a resource bring about a
    // failure at this late step.
    void Loaded() override {
        Record(Name() + ".Loaded " + Flags(*this));
        if (FCaption == "!loaded") throw Exception("Loaded refused");
        TComponent::Loaded();
    }

    std::int16_t Value() const { return FValue; }
    void SetValue(std::int16_t value) {
        // A way for a resource to make a setter fail. It throws before the entry and the
        // assignment, so the log shows nothing of the call and the old value stays.
        if (value == 13) throw Exception("Value 13 is unlucky");
        Note("Value=" + std::to_string(value));
        FValue = value;
    }
    std::uint32_t Color() const { return FColor; }
    void SetColor(std::uint32_t value) {
        Note("Color=" + std::to_string(value));
        FColor = value;
    }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) {
        Note(std::string("Enabled=") + (value ? "True" : "False"));
        FEnabled = value;
    }
    TChar Letter() const { return FLetter; }
    void SetLetter(TChar value) {
        // Logged as the character's number, so 'a' appears as "Letter=97".
        Note("Letter=" + std::to_string(value));
        FLetter = value;
    }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value) {
        Note("Caption=" + value);
        FCaption = value;
    }
    TProbeKind Kind() const { return FKind; }
    void SetKind(TProbeKind value) {
        // The numeric value is logged, not the name: pkSmall gives "Kind=1".
        Note("Kind=" + std::to_string(static_cast<int>(value)));
        FKind = value;
    }
    TProbeModes Modes() const { return FModes; }
    void SetModes(TProbeModes value) {
        Note("Modes=" + std::to_string(value.ToBits()));
        FModes = value;
    }
    TProbeFont* Font() const { return FFont.get(); }
    TProbe* Buddy() const { return FBuddy; }
    void SetBuddy(TProbe* value) {
        // Logs the name the other probe has at this moment, or "nil" when the link is cleared.
        Note("Buddy=" + (value ? value->Name() : std::string("nil")));
        FBuddy = value;
    }
    const TNotifyEvent& OnClick() const { return FOnClick; }
    void SetOnClick(TNotifyEvent value) {
        // The method's name must be read before the event is moved into the field on the next
        // line.
        Note("OnClick=" + value.MethodName());
        FOnClick = std::move(value);
    }
    const TKeyProbeEvent& OnKey() const { return FOnKey; }
    void SetOnKey(TKeyProbeEvent value) {
        Note("OnKey=" + value.MethodName());
        FOnKey = std::move(value);
    }

private:
    // Prefixes the probe's name and adds its flags, as in "Probe1.Value=5 [LR]". A setter called
    // before SetName leaves an entry that starts with the dot.
    void Note(const std::string& what) const {
        if (Logging()) Record(Name() + "." + what + " " + Flags(*this));
    }

    // Remembered for GetParentComponent and not owned; the same goes for FBuddy.
    TComponent* FParent = nullptr;
    std::int16_t FValue = 0;
    std::uint32_t FColor = clBlack;
    bool FEnabled = true;
    TChar FLetter = 'a';
    std::string FCaption;
    TProbeKind FKind = TProbeKind::pkNone;
    TProbeModes FModes{TProbeMode::pmAlpha};
    std::unique_ptr<TProbeFont> FFont;
    TProbe* FBuddy = nullptr;
    TNotifyEvent FOnClick;
    TKeyProbeEvent FOnKey;
};

// Stands at the top of a resource and offers the methods its events name. Unlike a probe, it logs
// neither its creation nor its naming.
class TProbeRoot : public TComponent {
public:
    explicit TProbeRoot(TComponent* owner = nullptr) : TComponent(owner) {}

    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassInfo::Of<TProbeRoot>(
            "TProbeRoot", &TComponent::StaticClassInfo(), [](TClassBuilder<TProbeRoot>& b) {
                b.Creatable();
                b.String("Caption", &TProbeRoot::Caption, &TProbeRoot::SetCaption, std::string());
                b.Component("Focus", &TProbeRoot::Focus, &TProbeRoot::SetFocus);
                // The text is the name a resource uses for the handler; the signatures match the
                // probe's OnClick and OnKey.
                b.Method("Clicked", &TProbeRoot::Clicked);
                b.Method("KeyPressed", &TProbeRoot::KeyPressed);
            });
        return info;
    }
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    void Loaded() override {
        Record(Name() + ".Loaded " + Flags(*this));
        TComponent::Loaded();
    }

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& value) {
        Record(Name() + ".Caption=" + value + " " + Flags(*this));
        FCaption = value;
    }
    TProbe* Focus() const { return FFocus; }
    void SetFocus(TProbe* value) {
        Record(Name() + ".Focus=" + (value ? value->Name() : std::string("nil")) + " " + Flags(*this));
        FFocus = value;
    }

    void Clicked(TObject* sender) { LastSender = sender; }
    void KeyPressed(TObject* sender, int& key) {
        LastSender = sender;
        // The key comes by reference, so a caller sees it turn to 0. That shows the bound handler
        // ran and that its change reaches back through the event.
        key = 0;
    }

    TObject* LastSender = nullptr;

private:
    std::string FCaption;
    TProbe* FFocus = nullptr;
};

// A root shaped like a form class: published fields, which its resource
// must fill.
class TProbeForm : public TProbeRoot {
public:
    explicit TProbeForm(TComponent* owner = nullptr) : TProbeRoot(owner) {}

    // Chained to TProbeRoot's table, so Caption, Focus and both methods are inherited and only the
    // two fields are added.
    static const TClassInfo& StaticClassInfo() {
        static const TClassInfo info = TClassInfo::Of<TProbeForm>(
            "TProbeForm", &TProbeRoot::StaticClassInfo(), [](TClassBuilder<TProbeForm>& b) {
                b.Creatable();
                b.Field("Probe1", &TProbeForm::Probe1);
                b.Field("Probe2", &TProbeForm::Probe2);
            });
        return info;
    }
    // Must be overridden again here; otherwise the object would report TProbeRoot's table and the
    // fields would not be found.
    const TClassInfo& ClassType() const override { return StaticClassInfo(); }

    // Null until a component of the same name is bound to it. The form does not own the probe
    // through this pointer.
    TProbe* Probe1 = nullptr;
    TProbe* Probe2 = nullptr;
};

// TProbeFont is not registered, as its probe makes it and it is reached through the Font property.
inline void RegisterProbes() {
    RegisterClass(TProbe::StaticClassInfo());
    RegisterClass(TProbeRoot::StaticClassInfo());
    RegisterClass(TProbeForm::StaticClassInfo());
}

}  // namespace pickchar::probe
