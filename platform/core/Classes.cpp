/*
 * Carries out the run-time class information, the ownership of components and the class registry.
 * Each class's information is built once and linked to its parent's; name lookups follow these
 * links upwards or, for published properties, go through a cached flat list. A component that has
 * an owner stands in that owner's FComponents and, when named, in its FNames, and inserting,
 * removing and renaming must keep both in step. Owners free what they own. The registry maps class
 * names to class information, which it can build on first request.
 */
#include "platform/core/Classes.h"

#include <algorithm>
#include <map>

namespace pickchar {

bool SameIdent(std::string_view a, std::string_view b) {
    // Equal lengths are settled first, so b[i] stays in range below.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpCase(static_cast<unsigned char>(a[i])) != UpCase(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

namespace {
// Folds case the way SameIdent does, so a lookup in FNames agrees with a direct comparison:
// "Button1" and "BUTTON1" give one key.
std::string NameKey(std::string_view name) {
    std::string key(name);
    for (char& c : key) c = static_cast<char>(UpCase(static_cast<unsigned char>(c)));
    return key;
}
}  // namespace

bool IsValidIdent(std::string_view name) {
    if (name.empty()) return false;
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    // The empty case has returned above, so name[0] and begin() + 1 are valid. "_a1" passes, "1a"
    // fails.
    if (!alpha(name[0])) return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

// --- TPropInfo --------------------------------------------------------------

TPropInfo::TPropInfo() = default;
TPropInfo::TPropInfo(const TPropInfo&) = default;
TPropInfo::TPropInfo(TPropInfo&&) noexcept = default;
TPropInfo& TPropInfo::operator=(const TPropInfo&) = default;
TPropInfo& TPropInfo::operator=(TPropInfo&&) noexcept = default;
TPropInfo::~TPropInfo() = default;

// The returned reference points into `list` and holds only until the next property is appended, so
// callers fill in the entry at once.
TPropInfo& detail::AddProperty(std::vector<TPropInfo>& list, std::string_view name, TTypeKind kind) {
    TPropInfo& p = list.emplace_back();
    p.Name = name;
    p.Kind = kind;
    return p;
}

TPropInfo& detail::AddScalar(std::vector<TPropInfo>& list, std::string_view name, TTypeKind kind, TGetter&& get,
                             TSetter&& set, std::optional<TPropValue>&& def) {
    TPropInfo& p = AddProperty(list, name, kind);
    p.Get = std::move(get);
    p.Set = std::move(set);
    p.Default = std::move(def);
    return p;
}

void detail::SetDefault(TPropInfo& property, TPropValue value) { property.Default = std::move(value); }

void detail::AddMethod(std::vector<TMethodInfo>& list, std::string_view name, std::type_index signature,
                       std::function<std::any(TPersistent&)> bind) {
    list.push_back(TMethodInfo{std::string(name), signature, std::move(bind)});
}

void detail::AddField(std::vector<TFieldInfo>& list, std::string_view name,
                      std::function<bool(TPersistent&, TComponent*)> assign) {
    list.push_back(TFieldInfo{std::string(name), std::move(assign)});
}

void detail::Publish(TClassInfo& info, std::string_view name) {
    // The search starts at the parent, so a property that this class itself declared as
    // publishable is not found. The entry is copied, and a later change of its default or
    // predicate leaves the base's declaration as it was.
    const TPropInfo* p = info.FParent ? info.FParent->FindPublishable(name) : nullptr;
    if (p == nullptr) throw EComponentError("No publishable property " + std::string(name));
    info.FPublished.push_back(*p);
}

// A property is written when its stored-when predicate (if any) allows it
// and, for a value with a declared default, it differs from that default.
bool TPropInfo::Stored(const TPersistent& instance) const {
    // The predicate can only veto: when it returns true, the rules of the kind below still apply.
    if (IsStored && !IsStored(instance)) return false;
    switch (Kind) {
        case TTypeKind::tkClass:
            return true;  // the writer decides per sub-property
        case TTypeKind::tkComponent:
            return GetComponent(instance) != nullptr;
        case TTypeKind::tkMethod:
            return !GetMethodName(instance).empty();
        default:
            // With a default of 0, a Tag of 0 is skipped and a Tag of 5 is written. Variants
            // holding different alternatives compare unequal, so a default must have the type that
            // Get returns; a bool default on an integer property would never match.
            return !Default || Get(instance) != *Default;
    }
}

// --- TClassInfo -------------------------------------------------------------

bool TClassInfo::InheritsFrom(const TClassInfo& other) const {
    // Classes are compared by address, which works because each has a single information object. A
    // class inherits from itself.
    for (const TClassInfo* c = this; c != nullptr; c = c->FParent) {
        if (c == &other) return true;
    }
    return false;
}

const std::vector<const TPropInfo*>& TClassInfo::Properties() const {
    // The list holds pointers into the FPublished vectors of this class and its bases, so all
    // properties must be declared before the first call; a later addition would be absent and
    // could move the entries.
    if (!FAllPropertiesBuilt) {
        if (FParent != nullptr) FAllProperties = FParent->Properties();
        for (const TPropInfo& p : FPublished) FAllProperties.push_back(&p);
        FAllPropertiesBuilt = true;
    }
    return FAllProperties;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const {
    for (const TPropInfo* p : Properties()) {
        if (SameIdent(p->Name, name)) return p;
    }
    return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
    // Starts at the class itself, so a method declared again in a descendant hides the base's.
    for (const TClassInfo* c = this; c != nullptr; c = c->FParent) {
        for (const TMethodInfo& m : c->FMethods) {
            if (SameIdent(m.Name, name)) return &m;
        }
    }
    return nullptr;
}

const TFieldInfo* TClassInfo::FindField(std::string_view name) const {
    for (const TClassInfo* c = this; c != nullptr; c = c->FParent) {
        for (const TFieldInfo& f : c->FFields) {
            if (SameIdent(f.Name, name)) return &f;
        }
    }
    return nullptr;
}

const TPropInfo* TClassInfo::FindPublishable(std::string_view name) const {
    for (const TClassInfo* c = this; c != nullptr; c = c->FParent) {
        for (const TPropInfo& p : c->FPublishable) {
            if (SameIdent(p.Name, name)) return &p;
        }
    }
    return nullptr;
}

// --- TPersistent ------------------------------------------------------------

const TClassInfo& TPersistent::StaticClassInfo() {
    static const TClassInfo info = TClassInfo::Of<TPersistent>("TPersistent", nullptr, [](auto&) {});
    return info;
}
const TClassInfo& TPersistent::ClassType() const { return StaticClassInfo(); }

// The default hands the work to the source, so either side can implement a copy: the target by
// overriding Assign, the source by overriding AssignTo. When neither does, AssignTo raises the
// error.
void TPersistent::Assign(const TPersistent& source) { source.AssignTo(*this); }

void TPersistent::AssignTo(TPersistent& dest) const {
    throw EConvertError("Cannot assign a " + ClassName() + " to a " + dest.ClassName());
}

// --- TComponent -------------------------------------------------------------

const TClassInfo& TComponent::StaticClassInfo() {
    static const TClassInfo info =
        TClassInfo::Of<TComponent>("TComponent", &TPersistent::StaticClassInfo(), [](TClassBuilder<TComponent>& b) {
            // The name stands in the object's header line, not among its properties.
            b.String("Name", &TComponent::Name, &TComponent::SetName).NotStored();
            b.Integer("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
        });
    return info;
}
const TClassInfo& TComponent::ClassType() const { return StaticClassInfo(); }

TComponent::TComponent(TComponent* AOwner) {
    // The derived constructors have not run yet, so those notified of this insertion see a plain
    // TComponent without a name.
    if (AOwner != nullptr) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Set first, so that RemoveComponent sends no notifications while the owned components are
    // being freed.
    FComponentState.Include(TComponentStateItem::csDestroying);
    DestroyComponents();
    if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    // The last element is read afresh each time, as a destructor may free siblings too. Removing
    // before deleting clears the component's FOwner, so its destructor does not call back into
    // this owner.
    while (!FComponents.empty()) {
        TComponent* last = FComponents.back();
        RemoveComponent(last);
        delete last;
    }
}

void TComponent::InsertComponent(TComponent* component) {
    // Done even when the owner is this one: a named component inserted again would otherwise clash
    // with itself.
    if (component->FOwner != nullptr) component->FOwner->RemoveComponent(component);
    if (!component->FName.empty() && FindComponent(component->FName) != nullptr) {
        throw EComponentError("A component named " + component->FName + " already exists");
    }
    FComponents.push_back(component);
    if (!component->FName.empty()) FNames[NameKey(component->FName)] = component;
    component->FOwner = this;
    if (FComponentState.Contains(TComponentStateItem::csDesigning)) component->SetDesigning(true);
    // The new component is not told of its own insertion, and the owner hears last. A Notification
    // override must not add or remove components of this owner, since that would change
    // FComponents under the loop.
    for (TComponent* c : FComponents) {
        if (c != component) c->Notification(component, TOperation::opInsert);
    }
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
    // Searched from the back: components are mostly freed last first.
    auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
    if (it == FComponents.rend()) return;
    // A reverse iterator's base() lies one element further on. In A, B, C with B found, it.base()
    // is C and std::next(it).base() is B.
    FComponents.erase(std::next(it).base());
    if (!component->FName.empty()) FNames.erase(NameKey(component->FName));
    component->FOwner = nullptr;
    // When the removal comes from the component's destructor, its derived part is already gone, so
    // receivers should only compare the pointer with their references.
    if (!FComponentState.Contains(TComponentStateItem::csDestroying)) {
        for (TComponent* c : FComponents) c->Notification(component, TOperation::opRemove);
        Notification(component, TOperation::opRemove);
    }
}

void TComponent::Notification(TComponent*, TOperation) {}

TComponent* TComponent::FindComponent(std::string_view name) const {
    if (name.empty()) return nullptr;
    const auto it = FNames.find(NameKey(name));
    return it != FNames.end() ? it->second : nullptr;
}

void TComponent::SetName(const std::string& value) {
    // The comparison is exact, so a change of case alone goes on. From "ok" to "OK", FindComponent
    // returns this component itself, which is allowed.
    if (value == FName) return;
    if (!value.empty() && !IsValidIdent(value)) {
        throw EComponentError("'" + value + "' is not a valid component name");
    }
    if (FOwner != nullptr && !value.empty()) {
        TComponent* other = FOwner->FindComponent(value);
        if (other != nullptr && other != this) {
            throw EComponentError("A component named " + value + " already exists");
        }
    }
    // All checks are done by now, so a refused name changes nothing. The old key must go before
    // the new one is added: when only the case differs both are the same key, and the reverse
    // order would drop the component from the index.
    if (FOwner != nullptr) {
        if (!FName.empty()) FOwner->FNames.erase(NameKey(FName));
        if (!value.empty()) FOwner->FNames[NameKey(value)] = this;
    }
    FName = value;
}

void TComponent::SetDesigning(bool value) {
    SetStateFlag(TComponentStateItem::csDesigning, value);
    for (TComponent* c : FComponents) c->SetDesigning(value);
}

void TComponent::Loaded() { SetStateFlag(TComponentStateItem::csLoading, false); }

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::SetStateFlag(TComponentStateItem flag, bool value) {
    if (value)
        FComponentState.Include(flag);
    else
        FComponentState.Exclude(flag);
}

// --- Class registry ---------------------------------------------------------

namespace {

// A registered class: its information, or what builds it on first use.
struct TRegisteredClass {
    // Only a view: the characters must live as long as the registry.
    std::string_view Name;
    const TClassInfo* Info = nullptr;
    const TClassInfo& (*Make)() = nullptr;

    // Make runs at most once per entry. It must not register classes itself, as a growing registry
    // would move this entry while Get is still writing to it.
    const TClassInfo* Get() {
        if (Info == nullptr) Info = &Make();
        return Info;
    }
};

std::vector<TRegisteredClass>& Registry() {
    // Local to the function, so that registrations made during static initialization find the
    // vector constructed, whatever the order of the source files.
    static std::vector<TRegisteredClass> classes;
    return classes;
}

// A second registration of a name replaces the first in its place.
void Register(TRegisteredClass entry) {
    auto& classes = Registry();
    for (TRegisteredClass& c : classes) {
        if (SameIdent(c.Name, entry.Name)) {
            c = entry;
            return;
        }
    }
    classes.push_back(entry);
}

}  // namespace

void RegisterClass(const TClassInfo& info) { Register({info.Name(), &info, nullptr}); }

void RegisterClass(std::string_view name, const TClassInfo& (*info)()) { Register({name, nullptr, info}); }

std::vector<const TClassInfo*> RegisteredClasses() {
    std::vector<const TClassInfo*> all;
    all.reserve(Registry().size());
    for (TRegisteredClass& c : Registry()) all.push_back(c.Get());
    return all;
}

const TClassInfo* FindClass(std::string_view name) {
    for (TRegisteredClass& c : Registry()) {
        if (SameIdent(c.Name, name)) return c.Get();
    }
    return nullptr;
}

}  // namespace pickchar
