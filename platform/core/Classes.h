#pragma once
// The component model: persistent objects with published properties in
// declaration order, components with owners and a component state, the
// class registry, and published events and methods bound by name.

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Export.h"
#include "platform/core/Set.h"
#include "platform/core/SysUtils.h"

namespace pickchar {

class TPersistent;
class TComponent;
class TClassInfo;

// Characters are bytes and compare unsigned.
using TChar = unsigned char;

// ---------------------------------------------------------------------------
// Events

// A published event: a handler and, when it was bound from a form resource,
// the name of the published method it runs.
template <class Sig>
class TEvent;

template <class R, class... A>
class TEvent<R(A...)> {
public:
    using Handler = std::function<R(A...)>;
    using Signature = R(A...);

    TEvent() = default;
    template <class F,
              class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, TEvent> &&
                                       std::is_invocable_r_v<R, F&, A...>>>
    TEvent(F&& handler) : FHandler(std::forward<F>(handler)) {}  // NOLINT: implicit like a method pointer
    TEvent(Handler handler, std::string methodName)
        : FHandler(std::move(handler)), FMethodName(std::move(methodName)) {}

    explicit operator bool() const { return static_cast<bool>(FHandler); }
    const std::string& MethodName() const { return FMethodName; }

    // The handler is copied before it runs, so a handler that replaces or
    // clears its own event does not destroy itself while running.
    R operator()(A... args) const {
        Handler h = FHandler;
        return h(std::forward<A>(args)...);
    }

private:
    Handler FHandler;
    std::string FMethodName;
};

using TNotifyEvent = TEvent<void(TObject* Sender)>;

// ---------------------------------------------------------------------------
// Published-property metadata

enum class TTypeKind {
    tkInteger,      // any integral value; may also take identifiers (colours, charsets)
    tkBoolean,
    tkChar,         // one byte
    tkString,
    tkEnumeration,  // ordinal, with value names
    tkSet,          // bits of an enumeration, with element names
    tkClass,        // an owned sub-object whose own properties use dotted names
    tkComponent,    // a reference to another component, by name
    tkMethod,       // an event, bound to a published method of the root by name
};

// Identifiers that an integer property also accepts, such as clWindow.
struct PICKCHAR_API TIdentMapEntry {
    std::int64_t Value;
    std::string_view Name;
};
using TIdentMap = std::vector<TIdentMapEntry>;

// Integers, ordinals, set bits and characters travel as int64; strings and
// component or method names as strings.
using TPropValue = std::variant<std::int64_t, bool, std::string>;

struct PICKCHAR_API TPropInfo {
    // Out of line; see detail::AddProperty.
    TPropInfo();
    TPropInfo(const TPropInfo&);
    TPropInfo(TPropInfo&&) noexcept;
    TPropInfo& operator=(const TPropInfo&);
    TPropInfo& operator=(TPropInfo&&) noexcept;
    ~TPropInfo();

    std::string Name;
    TTypeKind Kind = TTypeKind::tkInteger;
    std::int64_t MinValue = 0;                 // tkInteger, tkChar: range of the C++ type
    std::int64_t MaxValue = 0;
    std::vector<std::string> ValueNames;       // tkEnumeration, tkSet: by ordinal
    const TIdentMap* Idents = nullptr;         // tkInteger: accepted identifiers
    std::optional<TPropValue> Default;         // declared default; without one it is always stored
    std::function<bool(const TPersistent&)> IsStored;  // when present, must allow it too

    // Scalar kinds (integer, boolean, char, string, enumeration, set).
    std::function<TPropValue(const TPersistent&)> Get;
    std::function<void(TPersistent&, const TPropValue&)> Set;

    // tkClass: the sub-object, never null.
    std::function<TPersistent*(const TPersistent&)> GetObject;

    // tkComponent.
    std::function<TComponent*(const TPersistent&)> GetComponent;
    std::function<void(TPersistent&, TComponent*)> SetComponent;
    std::function<bool(const TComponent&)> AcceptsComponent;

    // tkMethod: the handler's signature; the setter takes a std::function of it.
    std::type_index Signature = typeid(void);
    std::function<void(TPersistent&, const std::any& handler, const std::string& methodName)> SetMethod;
    std::function<std::string(const TPersistent&)> GetMethodName;

    // Whether the writer stores this property of `instance`.
    bool Stored(const TPersistent& instance) const;
};

// A published method of a class, such as an event handler of a form.
struct PICKCHAR_API TMethodInfo {
    std::string Name;
    std::type_index Signature = typeid(void);
    // Returns a std::function of Signature that calls the method on `instance`.
    std::function<std::any(TPersistent& instance)> Bind;
};

// A published field of a form: the reader assigns a component created with
// this name to it.
struct PICKCHAR_API TFieldInfo {
    std::string Name;
    // Assigns `component` to the field of `instance`; false when its class
    // does not fit the field.
    std::function<bool(TPersistent& instance, TComponent* component)> Assign;
};

template <class C>
class TClassBuilder;
namespace detail {
// Copies the property `name` that a base of `info` declared as publishable
// into its published ones; raises EComponentError when there is none.
PICKCHAR_API void Publish(TClassInfo& info, std::string_view name);
}  // namespace detail

// Run-time class information: name, parent class, published properties in
// declaration order (inherited ones first), published methods and fields,
// and for creatable components the constructor the reader calls.
class PICKCHAR_API TClassInfo {
public:
    using TFactory = TComponent* (*)(TComponent* owner);

    // Builds the information of class C; `define` declares its members
    // through a TClassBuilder<C>.
    template <class C, class Define>
    static TClassInfo Of(std::string name, const TClassInfo* parent, Define&& define) {
        TClassInfo info(std::move(name), parent);
        TClassBuilder<C> builder(info);
        define(builder);
        return info;
    }

    const std::string& Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    bool InheritsFrom(const TClassInfo& other) const;
    TFactory Factory() const { return FFactory; }

    // Every published property, the base classes' first, in declaration order.
    const std::vector<const TPropInfo*>& Properties() const;
    // Published property by name, compared without regard to ASCII case.
    const TPropInfo* FindProperty(std::string_view name) const;
    const TMethodInfo* FindMethod(std::string_view name) const;
    const TFieldInfo* FindField(std::string_view name) const;
    // The methods and the fields this class declares, not its bases', in
    // declaration order.
    const std::vector<TMethodInfo>& Methods() const { return FMethods; }
    const std::vector<TFieldInfo>& Fields() const { return FFields; }
    // A property that this class or a base declared for descendants to publish.
    const TPropInfo* FindPublishable(std::string_view name) const;

private:
    template <class C>
    friend class TClassBuilder;
    friend void detail::Publish(TClassInfo& info, std::string_view name);
    TClassInfo(std::string name, const TClassInfo* parent) : FName(std::move(name)), FParent(parent) {}

    std::string FName;
    const TClassInfo* FParent = nullptr;
    TFactory FFactory = nullptr;
    std::vector<TPropInfo> FPublished;    // own, in declaration order
    std::vector<TPropInfo> FPublishable;  // declared here, published by descendants
    std::vector<TMethodInfo> FMethods;
    std::vector<TFieldInfo> FFields;
    mutable std::vector<const TPropInfo*> FAllProperties;  // built on first use
    mutable bool FAllPropertiesBuilt = false;
};

// Compares two identifiers as the form format does: ASCII case ignored.
PICKCHAR_API bool SameIdent(std::string_view a, std::string_view b);

// ---------------------------------------------------------------------------
// Persistent objects and components

class PICKCHAR_API EConvertError : public Exception {
public:
    using Exception::Exception;
};

class PICKCHAR_API EComponentError : public Exception {
public:
    using Exception::Exception;
};

class PICKCHAR_API TPersistent : public TObject {
public:
    static const TClassInfo& StaticClassInfo();
    virtual const TClassInfo& ClassType() const;
    const std::string& ClassName() const { return ClassType().Name(); }

    // Copies `source` into this object; raises EConvertError when the two
    // classes cannot be assigned.
    virtual void Assign(const TPersistent& source);

protected:
    virtual void AssignTo(TPersistent& dest) const;
};

enum class TComponentStateItem : std::uint8_t { csLoading, csReading, csWriting, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateItem, std::uint8_t>;

enum class TOperation { opInsert, opRemove };

class PICKCHAR_API TComponent : public TPersistent {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    static const TClassInfo& StaticClassInfo();
    const TClassInfo& ClassType() const override;

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // Raises EComponentError for a name that is not an identifier or that
    // another component of the same owner already has.
    virtual void SetName(const std::string& value);
    std::int32_t Tag() const { return FTag; }
    void SetTag(std::int32_t value) { FTag = value; }

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int index) const { return FComponents.at(static_cast<std::size_t>(index)); }
    TComponent* FindComponent(std::string_view name) const;

    TComponentState ComponentState() const { return FComponentState; }
    // Marks this component and those it owns as living in a form designer.
    void SetDesigning(bool value);

    // Runs once after the whole form resource was read; the base clears the
    // loading flag.
    virtual void Loaded();

    // The component this one is nested in when streamed (for controls, the
    // parent), or null for a component that stands directly in its root.
    virtual TComponent* GetParentComponent() const { return nullptr; }
    // The reader nests a new component in `parent` before its properties.
    virtual void SetParentComponent(TComponent* parent);

    // Frees the owned components, last created first.
    void DestroyComponents();
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    // Flags set and cleared by the form reader.
    void SetLoadingFlag(bool value) { SetStateFlag(TComponentStateItem::csLoading, value); }
    void SetReadingFlag(bool value) { SetStateFlag(TComponentStateItem::csReading, value); }

protected:
    // Told when a component of the same owner is inserted or removed, so a
    // reference to it can be dropped.
    virtual void Notification(TComponent* component, TOperation operation);
    void SetStateFlag(TComponentStateItem flag, bool value);

private:
    TComponent* FOwner = nullptr;
    std::string FName;
    std::int32_t FTag = 0;
    std::vector<TComponent*> FComponents;
    // The owned components by name, ASCII case folded, so a form of
    // thousands of components is read without comparing every pair.
    std::unordered_map<std::string, TComponent*> FNames;
    TComponentState FComponentState;
};

// True when `name` is an identifier: a letter or '_', then letters, digits or '_'.
PICKCHAR_API bool IsValidIdent(std::string_view name);

// ---------------------------------------------------------------------------
// Class registry

// Makes a class known to the form reader by its name.
PICKCHAR_API void RegisterClass(const TClassInfo& info);
// The same by name alone: `info` (a class's StaticClassInfo) builds its
// information the first time a reader looks the name up or the registered
// classes are listed, so a program pays for the classes its resources use.
// `name` must have static storage and be the name `info` gives.
PICKCHAR_API void RegisterClass(std::string_view name, const TClassInfo& (*info)());
// The registered class of that name (ASCII case ignored), or null.
PICKCHAR_API const TClassInfo* FindClass(std::string_view name);
// Every registered class, in the order of their first registration.
PICKCHAR_API std::vector<const TClassInfo*> RegisteredClasses();

// ---------------------------------------------------------------------------
// TClassBuilder: declares the published members of class C.

namespace detail {
// A class declares its members once, at start-up, and a property holds a
// dozen std::functions: what does not depend on the class is done out of
// line (here and in TPropInfo's constructors and destructor), as inlining
// it into every declaration made the start-up code several times larger.
using TGetter = std::function<TPropValue(const TPersistent&)>;
using TSetter = std::function<void(TPersistent&, const TPropValue&)>;
// Appends a property to `list` and returns it.
PICKCHAR_API TPropInfo& AddProperty(std::vector<TPropInfo>& list, std::string_view name, TTypeKind kind);
// The same for a scalar kind, with its accessors and declared default.
PICKCHAR_API TPropInfo& AddScalar(std::vector<TPropInfo>& list, std::string_view name, TTypeKind kind, TGetter&& get,
                                  TSetter&& set, std::optional<TPropValue>&& def);
PICKCHAR_API void SetDefault(TPropInfo& property, TPropValue value);
PICKCHAR_API void AddMethod(std::vector<TMethodInfo>& list, std::string_view name, std::type_index signature,
                            std::function<std::any(TPersistent&)> bind);
PICKCHAR_API void AddField(std::vector<TFieldInfo>& list, std::string_view name,
                           std::function<bool(TPersistent&, TComponent*)> assign);

template <class T>
constexpr std::int64_t MinOf() {
    return static_cast<std::int64_t>(std::numeric_limits<T>::min());
}
template <class T>
constexpr std::int64_t MaxOf() {
    if constexpr (sizeof(T) >= sizeof(std::int64_t) && std::is_unsigned_v<T>)
        return std::numeric_limits<std::int64_t>::max();
    else
        return static_cast<std::int64_t>(std::numeric_limits<T>::max());
}
template <class M>
struct MethodTraits;
template <class C, class R, class... A>
struct MethodTraits<R (C::*)(A...)> {
    using Signature = R(A...);
};
}  // namespace detail

template <class C>
class TClassBuilder {
public:
    explicit TClassBuilder(TClassInfo& info) : FInfo(info) {}

    // The reader may create C through its constructor C(owner).
    TClassBuilder& Creatable() {
        FInfo.FFactory = [](TComponent* owner) -> TComponent* { return new C(owner); };
        return *this;
    }

    // Integer property of any integral type, with optional identifiers.
    template <class T, class G>
    TClassBuilder& Integer(std::string_view name, G (C::*get)() const, void (C::*set)(T),
                           std::optional<std::int64_t> def = std::nullopt,
                           const TIdentMap* idents = nullptr) {
        using V = std::decay_t<T>;
        static_assert(std::is_integral_v<V>);
        TPropInfo& p = Scalar(
            name, TTypeKind::tkInteger,
            [get](const TPersistent& o) {
                return TPropValue(static_cast<std::int64_t>((static_cast<const C&>(o).*get)()));
            },
            [set](TPersistent& o, const TPropValue& v) {
                (static_cast<C&>(o).*set)(static_cast<V>(std::get<std::int64_t>(v)));
            },
            def);
        p.MinValue = detail::MinOf<V>();
        p.MaxValue = detail::MaxOf<V>();
        p.Idents = idents;
        return *this;
    }

    template <class G>
    TClassBuilder& Boolean(std::string_view name, G (C::*get)() const, void (C::*set)(bool),
                           std::optional<bool> def = std::nullopt) {
        Scalar(
            name, TTypeKind::tkBoolean,
            [get](const TPersistent& o) { return TPropValue(static_cast<bool>((static_cast<const C&>(o).*get)())); },
            [set](TPersistent& o, const TPropValue& v) { (static_cast<C&>(o).*set)(std::get<bool>(v)); }, def);
        return *this;
    }

    template <class G>
    TClassBuilder& Char(std::string_view name, G (C::*get)() const, void (C::*set)(TChar),
                        std::optional<TChar> def = std::nullopt) {
        TPropInfo& p = Scalar(
            name, TTypeKind::tkChar,
            [get](const TPersistent& o) {
                return TPropValue(static_cast<std::int64_t>((static_cast<const C&>(o).*get)()));
            },
            [set](TPersistent& o, const TPropValue& v) {
                (static_cast<C&>(o).*set)(static_cast<TChar>(std::get<std::int64_t>(v)));
            },
            def ? std::optional<TPropValue>(static_cast<std::int64_t>(*def)) : std::nullopt);
        p.MinValue = 0;
        p.MaxValue = 255;
        return *this;
    }

    template <class G, class S>
    TClassBuilder& String(std::string_view name, G (C::*get)() const, void (C::*set)(S),
                          std::optional<std::string> def = std::nullopt) {
        Scalar(
            name, TTypeKind::tkString,
            [get](const TPersistent& o) { return TPropValue(std::string((static_cast<const C&>(o).*get)())); },
            [set](TPersistent& o, const TPropValue& v) { (static_cast<C&>(o).*set)(std::get<std::string>(v)); },
            def ? std::optional<TPropValue>(std::move(*def)) : std::nullopt);
        return *this;
    }

    template <class E, class G>
    TClassBuilder& Enum(std::string_view name, G (C::*get)() const, void (C::*set)(E),
                        std::vector<std::string> valueNames, std::optional<std::type_identity_t<E>> def = std::nullopt) {
        static_assert(std::is_enum_v<E>);
        TPropInfo& p = Scalar(
            name, TTypeKind::tkEnumeration,
            [get](const TPersistent& o) {
                return TPropValue(static_cast<std::int64_t>((static_cast<const C&>(o).*get)()));
            },
            [set](TPersistent& o, const TPropValue& v) {
                (static_cast<C&>(o).*set)(static_cast<E>(std::get<std::int64_t>(v)));
            },
            def ? std::optional<TPropValue>(static_cast<std::int64_t>(*def)) : std::nullopt);
        p.ValueNames = std::move(valueNames);
        return *this;
    }

    template <class E, class B, class G>
    TClassBuilder& Set(std::string_view name, G (C::*get)() const, void (C::*set)(TSet<E, B>),
                       std::vector<std::string> elementNames,
                       std::optional<std::type_identity_t<TSet<E, B>>> def = std::nullopt) {
        TPropInfo& p = Scalar(
            name, TTypeKind::tkSet,
            [get](const TPersistent& o) {
                return TPropValue(static_cast<std::int64_t>(TSet<E, B>((static_cast<const C&>(o).*get)()).ToBits()));
            },
            [set](TPersistent& o, const TPropValue& v) {
                (static_cast<C&>(o).*set)(TSet<E, B>::FromBits(static_cast<std::uint64_t>(std::get<std::int64_t>(v))));
            },
            def ? std::optional<TPropValue>(static_cast<std::int64_t>(def->ToBits())) : std::nullopt);
        p.ValueNames = std::move(elementNames);
        return *this;
    }

    // A sub-object such as a font; the reader sets its properties through
    // dotted names and the writer stores them the same way.
    template <class T>
    TClassBuilder& Object(std::string_view name, T* (C::*get)() const) {
        TPropInfo& p = Add(name, TTypeKind::tkClass);
        p.GetObject = [get](const TPersistent& o) -> TPersistent* { return (static_cast<const C&>(o).*get)(); };
        return *this;
    }

    template <class T>
    TClassBuilder& Component(std::string_view name, T* (C::*get)() const, void (C::*set)(T*)) {
        TPropInfo& p = Add(name, TTypeKind::tkComponent);
        p.GetComponent = [get](const TPersistent& o) -> TComponent* { return (static_cast<const C&>(o).*get)(); };
        p.SetComponent = [set](TPersistent& o, TComponent* c) { (static_cast<C&>(o).*set)(dynamic_cast<T*>(c)); };
        p.AcceptsComponent = [](const TComponent& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        return *this;
    }

    template <class Sig>
    TClassBuilder& Event(std::string_view name, const TEvent<Sig>& (C::*get)() const, void (C::*set)(TEvent<Sig>)) {
        TPropInfo& p = Add(name, TTypeKind::tkMethod);
        p.Signature = typeid(Sig);
        p.SetMethod = [set](TPersistent& o, const std::any& handler, const std::string& methodName) {
            (static_cast<C&>(o).*set)(
                TEvent<Sig>(std::any_cast<const std::function<Sig>&>(handler), methodName));
        };
        p.GetMethodName = [get](const TPersistent& o) { return (static_cast<const C&>(o).*get)().MethodName(); };
        return *this;
    }

    // Decides with a predicate whether the property just declared is stored
    // ("stored as the platform decides").
    TClassBuilder& StoredWhen(bool (C::*pred)() const) {
        Last().IsStored = [pred](const TPersistent& o) { return (static_cast<const C&>(o).*pred)(); };
        return *this;
    }

    // Gives the property just declared or published a new declared default.
    TClassBuilder& Default(TPropValue value) {
        detail::SetDefault(Last(), std::move(value));
        return *this;
    }

    TClassBuilder& NotStored() {
        Last().IsStored = [](const TPersistent&) { return false; };
        return *this;
    }

    // The declarations that follow are not published here but offered to
    // descendants, which publish them by name with Publish.
    TClassBuilder& Protected() {
        FProtected = true;
        return *this;
    }
    TClassBuilder& Published() {
        FProtected = false;
        return *this;
    }
    // Publishes a property that a base class declared as publishable.
    TClassBuilder& Publish(std::string_view name) {
        detail::Publish(FInfo, name);
        FLastPublishedByName = true;
        return *this;
    }

    template <class M>
    TClassBuilder& Method(std::string_view name, M method) {
        using Sig = typename detail::MethodTraits<M>::Signature;
        detail::AddMethod(FInfo.FMethods, name, typeid(Sig), [method](TPersistent& instance) {
            C* self = &static_cast<C&>(instance);
            return std::any(std::function<Sig>(MakeCaller<Sig>(self, method)));
        });
        return *this;
    }

    template <class T>
    TClassBuilder& Field(std::string_view name, T* C::*field) {
        detail::AddField(FInfo.FFields, name, [field](TPersistent& instance, TComponent* component) {
            T* typed = dynamic_cast<T*>(component);
            if (component != nullptr && typed == nullptr) return false;
            static_cast<C&>(instance).*field = typed;
            return true;
        });
        return *this;
    }

private:
    template <class Sig, class M>
    static auto MakeCaller(C* self, M method) {
        return [self, method](auto&&... args) { return (self->*method)(std::forward<decltype(args)>(args)...); };
    }

    // The new property's entry, at the end of the published or the
    // publishable list; each declaration then fills in its own members.
    std::vector<TPropInfo>& List() {
        FLastPublishedByName = false;
        return FProtected ? FInfo.FPublishable : FInfo.FPublished;
    }
    TPropInfo& Add(std::string_view name, TTypeKind kind) { return detail::AddProperty(List(), name, kind); }
    TPropInfo& Scalar(std::string_view name, TTypeKind kind, detail::TGetter get, detail::TSetter set,
                      std::optional<TPropValue> def) {
        return detail::AddScalar(List(), name, kind, std::move(get), std::move(set), std::move(def));
    }
    TPropInfo& Last() {
        return (FProtected && !FLastPublishedByName) ? FInfo.FPublishable.back() : FInfo.FPublished.back();
    }

    TClassInfo& FInfo;
    bool FProtected = false;
    bool FLastPublishedByName = false;
};

}  // namespace pickchar
