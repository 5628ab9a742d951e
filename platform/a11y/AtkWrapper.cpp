#include "platform/a11y/AtkWrapper.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/a11y/AtkRoles.h"
#include "platform/core/SysUtils.h"

namespace pickchar {

namespace {

// What the wrapper keeps beside its AtkObject: the description, and what
// clients were last told, so that signals go out only for real changes
// and returned strings stay valid as ATK requires.
struct TWrapperData {
    TAccessible* Core = nullptr;
    TAtkRegistry* Registry = nullptr;
    TAccessibleRole Role = TAccessibleRole::arUnknown;
    TAccessibleStates States;
    std::string Name;
    std::string Description;
    std::string Text;
    int Caret = 0;
    std::pair<int, int> Selection{0, 0};  // empty when nothing is selected
    std::vector<std::string> Strings;  // action names and key bindings handed out
    // The child list as of the last GetChildCount, kept so that EmitAtkChildrenChange can tell
    // what went and what came. The pointers are borrowed and may be stale by then, so they are to
    // be compared, not followed.
    std::vector<TAccessible*> Children;
    // False until GetChildCount has run once; before that there is no list to compare with.
    bool ChildrenListed = false;
};

// The instance layout GObject allocates. Parent has to stay the first member: the casts between
// AtkObject and TAtkWrapper rely on both having the same address.
struct TAtkWrapper {
    AtkObject Parent;
    TWrapperData* Data;
};

struct TAtkWrapperClass {
    AtkObjectClass Parent;
};

GType BaseType();

// The type check comes before the cast because the pointer arrives untyped. Types made by TypeFor
// derive from BaseType, so they pass it too.
TWrapperData* DataOf(gpointer object) {
    if (object == nullptr || !G_TYPE_CHECK_INSTANCE_TYPE(object, BaseType())) return nullptr;
    return static_cast<TAtkWrapper*>(object)->Data;
}

TAccessible* CoreOf(gpointer object) {
    TWrapperData* data = DataOf(object);
    return data != nullptr ? data->Core : nullptr;
}

// The data of a wrapper that still has its description; null once detached.
TWrapperData* AttachedDataOf(gpointer object) {
    TWrapperData* data = DataOf(object);
    return data != nullptr && data->Core != nullptr ? data : nullptr;
}

// The wrapper of `object` with a new reference for the caller, or null.
AtkObject* RefWrapper(TWrapperData& data, TAccessible* object) {
    // The registry keeps its own reference and hands out a borrowed pointer, so the one the caller
    // will release has to be added here.
    AtkObject* wrapper = data.Registry->WrapperFor(object);
    return wrapper != nullptr ? static_cast<AtkObject*>(g_object_ref(wrapper)) : nullptr;
}

// Runs `call` on the description of the wrapper `object`, if it has one.
// A handler it runs may free the control, which detaches the wrapper: the
// extra reference keeps the wrapper itself alive until the call returns.
template <class Call>
gboolean CallKeepingWrapper(gpointer object, Call call) {
    AtkObject* keep = ATK_OBJECT(g_object_ref(object));
    // Core is read once, before the call, and not touched after it, since the call may have freed
    // the control.
    TAccessible* core = CoreOf(object);
    const bool done = core != nullptr && call(*core);
    g_object_unref(keep);
    return done ? TRUE : FALSE;
}

// Keeps a string alive as long as the wrapper, for the interfaces that
// return const strings. Repeated questions reuse the same entry.
const gchar* Keep(TWrapperData& data, std::string text) {
    for (const std::string& s : data.Strings) {
        if (s == text) return s.c_str();
    }
    // Bounded: a client asking for many distinct strings gets the oldest
    // dropped, which only happens with an object whose names keep changing.
    if (data.Strings.size() >= 64) data.Strings.erase(data.Strings.begin());
    data.Strings.push_back(std::move(text));
    return data.Strings.back().c_str();
}

// ATK counts text in characters; the descriptions hold UTF-8.
glong CharCount(const std::string& text) { return g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size())); }

// --- AtkObject ------------------------------------------------------------------------------

gpointer ParentClass = nullptr;

// Runs when the last reference goes. Only the data block is owned here; Core and Registry belong
// to others. Clearing Data makes DataOf give null to anything the parent's finalize might still
// call, and chaining up is required for AtkObject to free its own fields.
void Finalize(GObject* object) {
    auto* wrapper = reinterpret_cast<TAtkWrapper*>(object);
    delete wrapper->Data;
    wrapper->Data = nullptr;
    G_OBJECT_CLASS(ParentClass)->finalize(object);
}

// Reads the current name into Name and returns that buffer, because ATK does not free the result.
// The pointer is good only until Name is next assigned. After detaching, the last known name is
// still given. Since Name is also the baseline of EmitAtkNameChange, a name already read here is
// not signalled again.
const gchar* GetName(AtkObject* object) {
    TWrapperData* data = DataOf(object);
    if (data == nullptr) return "";
    if (data->Core != nullptr) data->Name = data->Core->Name();
    return data->Name.c_str();
}

// Works as GetName does, but no signal is derived from Description; the field only owns the
// returned string.
const gchar* GetDescription(AtkObject* object) {
    TWrapperData* data = DataOf(object);
    if (data == nullptr) return "";
    if (data->Core != nullptr) data->Description = data->Core->Description();
    return data->Description.c_str();
}

// Returns a borrowed pointer, as ATK expects of get_parent, in contrast to RefChild.
AtkObject* GetParent(AtkObject* object) {
    TWrapperData* data = AttachedDataOf(object);
    if (data == nullptr) return nullptr;
    return data->Registry->WrapperFor(data->Core->Parent());
}

// Counting also records the children, which turns on the children-changed signals for this
// wrapper. EmitAtkChildrenChange calls it as well, to replace the old list with the present one.
gint GetChildCount(AtkObject* object) {
    TWrapperData* data = AttachedDataOf(object);
    if (data == nullptr) return 0;
    const int n = data->Core->ChildCount();
    data->Children.clear();
    for (int i = 0; i < n; ++i) data->Children.push_back(data->Core->Child(i));
    data->ChildrenListed = true;
    return n;
}

AtkObject* RefChild(AtkObject* object, gint index) {
    TWrapperData* data = AttachedDataOf(object);
    return data != nullptr ? RefWrapper(*data, data->Core->Child(index)) : nullptr;
}

gint GetIndexInParent(AtkObject* object) {
    TAccessible* core = CoreOf(object);
    return core != nullptr ? core->IndexInParent() : -1;
}

// Uses DataOf rather than AttachedDataOf on purpose of order: the stored role outlives the
// description, so a defunct wrapper still reports what it was.
AtkRole GetRole(AtkObject* object) {
    TWrapperData* data = DataOf(object);
    return data != nullptr ? AtkRoleOf(data->Role) : ATK_ROLE_INVALID;
}

// The set is new and owned by the caller. A detached wrapper reports only the defunct state.
// Otherwise the states handed out become the new baseline, so EmitAtkStateChanges later signals
// only what differs from this answer.
AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    TWrapperData* data = AttachedDataOf(object);
    if (data == nullptr) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    data->States = data->Core->States();
    AddAtkStates(set, data->States);
    return set;
}

// --- AtkComponent -----------------------------------------------------------------------------

// The top-level window's place, for coordinates relative to it.
TRect WindowRectOf(TAccessible* core) {
    TAccessible* top = core;
    while (top != nullptr && !top->Facets().Contains(TAccessibleFacet::afWindow)) top = top->Parent();
    return top != nullptr ? top->ScreenBounds() : TRect{};
}

// Screen bounds are the starting point, and other coordinate types subtract the origin of the
// window or the parent. With an object's left edge at 120 in a window whose left edge is at 100,
// the window-relative x is 20. Both edges are shifted alike, so width and height stay the same.
void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
    TRect r;
    if (TAccessible* core = CoreOf(component)) {
        r = core->ScreenBounds();
        // An empty rectangle has no position worth shifting, so it is passed on as it is.
        if (!r.IsEmpty() && type != ATK_XY_SCREEN) {
            const TRect origin = type == ATK_XY_WINDOW ? WindowRectOf(core)
                                 : core->Parent() != nullptr ? core->Parent()->ScreenBounds()
                                                             : TRect{};
            r = Rect(r.Left - origin.Left, r.Top - origin.Top, r.Right - origin.Left, r.Bottom - origin.Top);
        }
    }
    // ATK lets a caller pass null for the values it does not want.
    if (x != nullptr) *x = r.Left;
    if (y != nullptr) *y = r.Top;
    if (width != nullptr) *width = r.Width();
    if (height != nullptr) *height = r.Height();
}

gboolean GrabFocus(AtkComponent* component) {
    return CallKeepingWrapper(component, [](TAccessible& core) { return core.GrabFocus(); });
}

// Fills the interface's function table. The slots not set here keep ATK's own defaults. BaseType
// adds this interface, so wrappers have it whatever their facets.
void InitComponent(gpointer iface, gpointer) {
    auto* c = static_cast<AtkComponentIface*>(iface);
    c->get_extents = GetExtents;
    c->grab_focus = GrabFocus;
}

// --- AtkAction ----------------------------------------------------------------------------------

gboolean DoAction(AtkAction* action, gint index) {
    return CallKeepingWrapper(action, [index](TAccessible& core) { return core.DoAction(index); });
}

gint GetActionCount(AtkAction* action) {
    TAccessible* core = CoreOf(action);
    return core != nullptr ? core->ActionCount() : 0;
}

const gchar* GetActionName(AtkAction* action, gint index) {
    TWrapperData* data = AttachedDataOf(action);
    // The index comes from the client, so it is checked against the current count before it
    // reaches the description.
    if (data == nullptr || index < 0 || index >= data->Core->ActionCount()) return nullptr;
    return Keep(*data, data->Core->ActionName(index));
}

const gchar* GetKeyBinding(AtkAction* action, gint index) {
    TWrapperData* data = AttachedDataOf(action);
    // The description has one key binding for the whole object, so it is reported for the first
    // action only, and only when there is an action.
    if (data == nullptr || index != 0 || data->Core->ActionCount() == 0) return nullptr;
    return Keep(*data, data->Core->KeyBinding());
}

// A valid index gives an empty string, meaning there is no description; null is kept for a bad
// index or a detached wrapper.
const gchar* GetActionDescription(AtkAction* action, gint index) {
    TAccessible* core = CoreOf(action);
    if (core == nullptr || index < 0 || index >= core->ActionCount()) return nullptr;
    return "";
}

void InitAction(gpointer iface, gpointer) {
    auto* a = static_cast<AtkActionIface*>(iface);
    a->do_action = DoAction;
    a->get_n_actions = GetActionCount;
    a->get_name = GetActionName;
    // The same function serves both slots: the description supplies a single name for an action.
    a->get_localized_name = GetActionName;
    a->get_keybinding = GetKeyBinding;
    a->get_description = GetActionDescription;
}

// --- AtkSelection -----------------------------------------------------------------------------

gboolean AddSelection(AtkSelection* selection, gint index) {
    return CallKeepingWrapper(selection, [index](TAccessible& core) { return core.SelectChild(index); });
}

// One child is always selected: nothing to clear or remove.
gboolean NoSelectionChange(AtkSelection*) { return FALSE; }
gboolean NoSelectionRemoval(AtkSelection*, gint) { return FALSE; }

// The index counts among the selected children, not among all children, and at most one is
// selected, so only 0 is valid. With SelectedChild() at 4, index 0 gives child 4. The caller owns
// the returned reference.
AtkObject* RefSelection(AtkSelection* selection, gint index) {
    TWrapperData* data = AttachedDataOf(selection);
    if (data == nullptr || index != 0 || data->Core->SelectedChild() < 0) return nullptr;
    return RefWrapper(*data, data->Core->Child(data->Core->SelectedChild()));
}

gint GetSelectionCount(AtkSelection* selection) {
    TAccessible* core = CoreOf(selection);
    return core != nullptr && core->SelectedChild() >= 0 ? 1 : 0;
}

gboolean IsChildSelected(AtkSelection* selection, gint index) {
    TAccessible* core = CoreOf(selection);
    // A negative SelectedChild() means no selection, so the check on index keeps a query for -1
    // from matching it.
    return core != nullptr && index >= 0 && core->SelectedChild() == index ? TRUE : FALSE;
}

void InitSelection(gpointer iface, gpointer) {
    auto* s = static_cast<AtkSelectionIface*>(iface);
    s->add_selection = AddSelection;
    s->clear_selection = NoSelectionChange;
    s->ref_selection = RefSelection;
    s->get_selection_count = GetSelectionCount;
    s->is_child_selected = IsChildSelected;
    s->remove_selection = NoSelectionRemoval;
    s->select_all_selection = NoSelectionChange;
}

// --- AtkText ------------------------------------------------------------------------------------

std::string CoreText(gpointer object) {
    TAccessible* core = CoreOf(object);
    return core != nullptr ? core->Text() : std::string();
}

// Characters from `start` to `end` (-1: to the end), clamped to the text.
gchar* GetText(AtkText* text, gint start, gint end) {
    const std::string s = CoreText(text);
    const glong count = CharCount(s);
    // Out-of-range offsets shrink the result instead of failing. In a text of 5 characters, 2 to
    // -1 gives characters 2 to 5, and 7 to 9 becomes 5 to 5, an empty string. Using `from` as the
    // lower bound for the end keeps the range from running backwards.
    const glong from = std::clamp<glong>(start, 0, count);
    const glong to = end < 0 ? count : std::clamp<glong>(end, from, count);
    // The result is newly allocated and is the caller's to free.
    return g_utf8_substring(s.c_str(), from, to);
}

gint GetCharacterCount(AtkText* text) { return static_cast<gint>(CharCount(CoreText(text))); }

gunichar GetCharacterAtOffset(AtkText* text, gint offset) {
    const std::string s = CoreText(text);
    if (offset < 0 || offset >= CharCount(s)) return 0;
    // The offset counts characters, and a UTF-8 character may take several bytes, so it has to be
    // turned into a pointer rather than used as a byte index.
    return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

gint GetCaretOffset(AtkText* text) {
    TAccessible* core = CoreOf(text);
    return core != nullptr ? core->CaretOffset() : 0;
}

gboolean SetCaretOffset(AtkText* text, gint offset) {
    return CallKeepingWrapper(text, [offset](TAccessible& core) { return core.SetCaretOffset(offset); });
}

// One selection at most: the text's.
std::pair<int, int> SelectionOf(const TAccessible& core) {
    int start = 0;
    int end = 0;
    if (!core.TextSelection(start, end)) return {0, 0};
    return {start, end};
}

gint GetSelectionCount(AtkText* text) {
    TAccessible* core = CoreOf(text);
    if (core == nullptr) return 0;
    const auto [start, end] = SelectionOf(*core);
    return start != end ? 1 : 0;
}

gchar* GetSelection(AtkText* text, gint index, gint* start, gint* end) {
    TAccessible* core = CoreOf(text);
    const std::pair<int, int> selection = core != nullptr && index == 0 ? SelectionOf(*core) : std::pair{0, 0};
    if (start != nullptr) *start = selection.first;
    if (end != nullptr) *end = selection.second;
    if (selection.first == selection.second) return nullptr;
    return GetText(text, selection.first, selection.second);
}

gboolean SetSelection(AtkText* text, gint index, gint start, gint end) {
    if (index != 0) return FALSE;
    return CallKeepingWrapper(text, [=](TAccessible& core) { return core.SetTextSelection(start, end); });
}

gboolean AddSelection(AtkText* text, gint start, gint end) { return SetSelection(text, 0, start, end); }

gboolean RemoveSelection(AtkText* text, gint index) {
    if (index != 0) return FALSE;
    return CallKeepingWrapper(text, [](TAccessible& core) {
        const int caret = core.CaretOffset();
        return core.SetTextSelection(caret, caret);
    });
}

// The characters [start, end) of `s` with their bounds handed out, or
// nothing (-1, -1) for an offset outside the text.
gchar* Span(const std::string& s, glong start, glong end, gint* startOut, gint* endOut) {
    if (startOut != nullptr) *startOut = start < 0 ? -1 : static_cast<gint>(start);
    if (endOut != nullptr) *endOut = start < 0 ? -1 : static_cast<gint>(end);
    return start < 0 ? nullptr : g_utf8_substring(s.c_str(), start, end);
}

// The whole text is one line and one sentence; a word is the object's own
// (the word with the blanks after it), or else the whole text too. At the
// end of the text there is no character and no word, but the line.
gchar* TextAround(gpointer object, gint offset, bool character, bool word, gint* start, gint* end) {
    TAccessible* core = CoreOf(object);
    const std::string s = core != nullptr ? core->Text() : std::string();
    const glong count = CharCount(s);
    if (offset < 0 || offset > count) return Span(s, -1, -1, start, end);
    if (character) return Span(s, offset, std::min<glong>(offset + 1, count), start, end);
    if (word && offset == count) return Span(s, count, count, start, end);
    int from = 0;
    int to = 0;
    if (word && core->TextWordAt(offset, from, to)) {
        from = std::clamp<int>(from, 0, offset);
        to = std::clamp<int>(to, offset, static_cast<int>(count));
        return Span(s, from, to, start, end);
    }
    return Span(s, 0, count, start, end);
}

gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
    return TextAround(text, offset, granularity == ATK_TEXT_GRANULARITY_CHAR, granularity == ATK_TEXT_GRANULARITY_WORD,
                      start, end);
}

// The older call, which screen readers still use (Orca 43 reads the
// character, word or line at the caret with it).
gchar* GetTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    const bool word = boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END;
    return TextAround(text, offset, boundary == ATK_TEXT_BOUNDARY_CHAR, word, start, end);
}

// The text is one run without attributes of its own. Readers split a line
// into the runs to read each in its language, so a run must cover it.
AtkAttributeSet* GetRunAttributes(AtkText* text, gint offset, gint* start, gint* end) {
    const auto count = static_cast<gint>(CharCount(CoreText(text)));
    const bool inside = offset >= 0 && offset < count;
    if (start != nullptr) *start = inside ? 0 : -1;
    if (end != nullptr) *end = inside ? count : -1;
    return nullptr;
}

// No character has a place of its own: every range is the empty rectangle,
// whatever its length (ATK's default measures each offset up to the end
// of the range, which a client could set to two thousand million).
void GetRangeExtents(AtkText*, gint, gint, AtkCoordType, AtkTextRectangle* rect) {
    if (rect != nullptr) *rect = AtkTextRectangle{0, 0, 0, 0};
}

void InitText(gpointer iface, gpointer) {
    auto* t = static_cast<AtkTextIface*>(iface);
    t->get_text = GetText;
    t->get_character_count = GetCharacterCount;
    t->get_character_at_offset = GetCharacterAtOffset;
    t->get_caret_offset = GetCaretOffset;
    t->set_caret_offset = SetCaretOffset;
    t->get_string_at_offset = GetStringAtOffset;
    t->get_text_at_offset = GetTextAtOffset;
    t->get_run_attributes = GetRunAttributes;
    t->get_range_extents = GetRangeExtents;
    t->get_n_selections = GetSelectionCount;
    t->get_selection = GetSelection;
    t->set_selection = SetSelection;
    t->add_selection = AddSelection;
    t->remove_selection = RemoveSelection;
}

// --- AtkValue -------------------------------------------------------------------------------------

// No text: the ATK-AT-SPI bridge asks for it with every read of the
// current value and never frees it there, so each read would leak a copy.
// Clients have the text from the text interface and the list's selection.
void GetValueAndText(AtkValue* value, gdouble* current, gchar** text) {
    TAccessible* core = CoreOf(value);
    if (current != nullptr) *current = core != nullptr ? core->ValueIndex() : 0;
    if (text != nullptr) *text = nullptr;
}

AtkRange* GetRange(AtkValue* value) {
    TAccessible* core = CoreOf(value);
    const int count = core != nullptr ? core->ValueCount() : 0;
    // Positions start at 0, so 10 choices give the range 0 to 9. With no choices the maximum is
    // held at 0 rather than becoming -1.
    return atk_range_new(0, std::max(count - 1, 0), nullptr);
}

// Positions are whole numbers, so the smallest step is one choice.
gdouble GetIncrement(AtkValue*) { return 1; }

// The interface's older calls, which some clients still use.
void SetDouble(GValue* out, double value) {
    if (out == nullptr) return;
    // g_value_init needs a blank value, so one that already has a type is emptied first.
    if (G_IS_VALUE(out)) g_value_unset(out);
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, value);
}
void GetCurrentValue(AtkValue* value, GValue* out) {
    TAccessible* core = CoreOf(value);
    SetDouble(out, core != nullptr ? core->ValueIndex() : 0);
}
void GetMinimumValue(AtkValue*, GValue* out) { SetDouble(out, 0); }
// Has to agree with the upper end of GetRange, as clients may use either call.
void GetMaximumValue(AtkValue* value, GValue* out) {
    TAccessible* core = CoreOf(value);
    SetDouble(out, core != nullptr ? std::max(core->ValueCount() - 1, 0) : 0);
}

void InitValue(gpointer iface, gpointer) {
    auto* v = static_cast<AtkValueIface*>(iface);
    v->get_value_and_text = GetValueAndText;
    v->get_range = GetRange;
    v->get_increment = GetIncrement;
    v->get_current_value = GetCurrentValue;
    v->get_minimum_value = GetMinimumValue;
    v->get_maximum_value = GetMaximumValue;
}

// AtkWindow has only signals.
void InitWindow(gpointer, gpointer) {}

// --- Types ----------------------------------------------------------------------------------------------

void ClassInit(gpointer klass, gpointer) {
    // Runs once, for the base type, because the types from TypeFor register no class initializer.
    // ParentClass is therefore AtkObject's class for every wrapper. Were it set again for a
    // derived type, it would point at the base class and Finalize would call itself.
    ParentClass = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = GetName;
    atk->get_description = GetDescription;
    atk->get_parent = GetParent;
    atk->get_n_children = GetChildCount;
    atk->ref_child = RefChild;
    atk->get_index_in_parent = GetIndexInParent;
    atk->get_role = GetRole;
    atk->ref_state_set = RefStateSet;
}

// GObject runs the instance initializers of the base types too, so a wrapper of a derived type
// gets its data here, exactly once.
void InstanceInit(GTypeInstance* instance, gpointer) {
    reinterpret_cast<TAtkWrapper*>(instance)->Data = new TWrapperData;
}

GType BaseType() {
    // A type name can be registered only once per process; the static makes the registration
    // happen on the first call alone.
    static const GType type = [] {
        const GTypeInfo info{sizeof(TAtkWrapperClass), nullptr, nullptr, ClassInit, nullptr, nullptr,
                             sizeof(TAtkWrapper),      0,       InstanceInit, nullptr};
        const GType t = g_type_register_static(ATK_TYPE_OBJECT, "PickCharAccessible", &info, GTypeFlags(0));
        const GInterfaceInfo component{InitComponent, nullptr, nullptr};
        g_type_add_interface_static(t, ATK_TYPE_COMPONENT, &component);
        return t;
    }();
    return type;
}

// The type for one combination of facets, named after its bits.
GType TypeFor(TAccessibleFacets facets) {
    // A slot of 0 means the combination is not registered yet, since 0 is not a valid GType. Five
    // facet bits give 32 combinations, and each is registered only when an object first needs it.
    static std::array<GType, 32> types{};
    const unsigned bits = facets.ToBits() & 0x1F;
    if (types[bits] != 0) return types[bits];
    // Without facets there is nothing to add, so the base type serves as it is.
    if (bits == 0) return types[0] = BaseType();
    std::array<char, 40> name{};
    // The bits are written as two hexadecimal digits, so the value 5 gives "PickCharAccessible05".
    // GObject copies the name, so the local buffer is enough.
    std::snprintf(name.data(), name.size(), "PickCharAccessible%02x", bits);
    // No initializers are given: the class functions and the instance setup are inherited from the
    // base type. The sizes must not be smaller than the parent's.
    const GTypeInfo info{sizeof(TAtkWrapperClass), nullptr, nullptr, nullptr, nullptr, nullptr,
                         sizeof(TAtkWrapper),      0,       nullptr, nullptr};
    const GType t = g_type_register_static(BaseType(), name.data(), &info, GTypeFlags(0));
    struct TFacetInterface {
        TAccessibleFacet Facet;
        GType (*Type)();
        GInterfaceInitFunc Init;
    };
    const std::array<TFacetInterface, 5> interfaces{{
        {TAccessibleFacet::afAction, atk_action_get_type, InitAction},
        {TAccessibleFacet::afSelection, atk_selection_get_type, InitSelection},
        {TAccessibleFacet::afText, atk_text_get_type, InitText},
        {TAccessibleFacet::afValue, atk_value_get_type, InitValue},
        {TAccessibleFacet::afWindow, atk_window_get_type, InitWindow},
    }};
    for (const TFacetInterface& i : interfaces) {
        if (!facets.Contains(i.Facet)) continue;
        const GInterfaceInfo iface{i.Init, nullptr, nullptr};
        // Interfaces have to be in place before the class is first used, which is why they are
        // added here, before the type is returned to anyone.
        g_type_add_interface_static(t, i.Type(), &iface);
    }
    return types[bits] = t;
}

}  // namespace

AtkObject* NewAtkWrapper(TAccessible& object, TAtkRegistry& registry) {
    auto* wrapper = static_cast<AtkObject*>(g_object_new(TypeFor(object.Facets()), nullptr));
    TWrapperData* data = DataOf(wrapper);
    if (data == nullptr) return wrapper;
    data->Core = &object;
    data->Registry = &registry;
    data->Role = object.Role();
    // What a client would see now; changes are reported against it.
    data->States = object.States();
    data->Name = object.Name();
    data->Text = object.Text();
    data->Caret = object.CaretOffset();
    data->Selection = SelectionOf(object);
    wrapper->role = AtkRoleOf(data->Role);
    return wrapper;
}

// Cuts the link to the description but releases no reference, so clients may go on holding the
// wrapper. A second call finds no Core and returns, so the defunct state is announced once.
void DetachAtkWrapper(AtkObject* wrapper) {
    TWrapperData* data = AttachedDataOf(wrapper);
    if (data == nullptr) return;
    // Cleared before the signal, so a listener that asks back during it already gets the defunct
    // answers.
    data->Core = nullptr;
    data->Children.clear();
    atk_object_notify_state_change(wrapper, ATK_STATE_DEFUNCT, TRUE);
}

void EmitAtkStateChanges(AtkObject* wrapper, bool holdFocused) {
    TWrapperData* data = AttachedDataOf(wrapper);
    if (data == nullptr) return;
    TAccessibleStates now = data->Core->States();
    const TAccessibleStates before = data->States;
    if (holdFocused) {
        if (before.Contains(TAccessibleState::asFocused)) {
            now.Include(TAccessibleState::asFocused);
        } else {
            now.Exclude(TAccessibleState::asFocused);
        }
    }
    if (now == before) return;
    data->States = now;
    // Losses first, so a reader never sees two focused objects at once.
    for (const bool gained : {false, true}) {
        for (std::size_t i = 0; i < AccessibleStateCount; ++i) {
            const auto state = static_cast<TAccessibleState>(i);
            if (now.Contains(state) == before.Contains(state) || now.Contains(state) != gained) continue;
            const TAtkStatePair pair = AtkStatesOf(state);
            atk_object_notify_state_change(wrapper, pair.First, gained ? TRUE : FALSE);
            if (pair.Second != ATK_STATE_INVALID) atk_object_notify_state_change(wrapper, pair.Second, gained ? TRUE : FALSE);
        }
    }
}

void EmitAtkFocusGained(AtkObject* wrapper) {
    TWrapperData* data = AttachedDataOf(wrapper);
    if (data == nullptr) return;
    // Its other changes first: a reader reads the object when it hears
    // "focused", and would read a later change of it once more.
    EmitAtkStateChanges(wrapper, true);
    if (!data->Core->States().Contains(TAccessibleState::asFocused)) {
        EmitAtkStateChanges(wrapper);  // it lost the focus again meanwhile
        return;
    }
    data->States.Include(TAccessibleState::asFocused);
    atk_object_notify_state_change(wrapper, ATK_STATE_FOCUSED, TRUE);
}

void EmitAtkRoleChange(AtkObject* wrapper) {
    TWrapperData* data = AttachedDataOf(wrapper);
    if (data == nullptr) return;
    const TAccessibleRole now = data->Core->Role();
    if (now == data->Role) return;
    data->Role = now;
    wrapper->role = AtkRoleOf(now);
    g_object_notify(G_OBJECT(wrapper), "accessible-role");
}

// The description is compared with the last name known to clients, so calling this without a real
// change is harmless and sends nothing.
void EmitAtkNameChange(AtkObject* wrapper) {
    TWrapperData* data = AttachedDataOf(wrapper);
    if (data == nullptr) return;
    std::string now = data->Core->Name();
    if (now == data->Name) return;
    data->Name = std::move(now);
    g_object_notify(G_OBJECT(wrapper), "accessible-name");
}

void EmitAtkTextChange(AtkObject* wrapper) {
    TWrapperData* data = AttachedDataOf(wrapper);
    if (data == nullptr) return;
    std::string now = data->Core->Text();
    if (now == data->Text) return;
    const std::string old = std::exchange(data->Text, std::move(now));
    // An object with a value is read from its value change; telling the
    // text's removal and insertion too would double the speech and the
    // traffic of every step.
    if (ATK_IS_VALUE(wrapper)) {
        g_object_notify(G_OBJECT(wrapper), "accessible-value");
    } else if (ATK_IS_TEXT(wrapper)) {
        // Only the characters between the common start and end changed, as
        // when a character is typed into an edit box.
        const std::string& fresh = data->Text;
        const auto [prefix, suffix] = CommonEnds(old, fresh);
        const auto start = static_cast<gint>(CharCount(old.substr(0, prefix)));
        const std::string removed = old.substr(prefix, old.size() - suffix - prefix);
        const std::string inserted = fresh.substr(prefix, fresh.size() - suffix - prefix);
        if (!removed.empty()) {
            g_signal_emit_by_name(wrapper, "text-remove", start, static_cast<gint>(CharCount(removed)), removed.c_str());
        }
        if (!inserted.empty()) {
            g_signal_emit_by_name(wrapper, "text-insert", start, static_cast<gint>(CharCount(inserted)),
                                  inserted.c_str());
        }
    }
}

void EmitAtkCaretChange(AtkObject* wrapper) {
    TWrapperData* data = AttachedDataOf(wrapper);
    if (data == nullptr || !ATK_IS_TEXT(wrapper)) return;
    const int caret = data->Core->CaretOffset();
    const std::pair<int, int> selection = SelectionOf(*data->Core);
    if (selection != data->Selection) {
        data->Selection = selection;
        g_signal_emit_by_name(wrapper, "text-selection-changed");
    }
    if (caret != data->Caret) {
        data->Caret = caret;
        g_signal_emit_by_name(wrapper, "text-caret-moved", caret);
    }
}

void EmitAtkChildrenChange(AtkObject* wrapper) {
    TWrapperData* data = AttachedDataOf(wrapper);
    if (data == nullptr || !data->ChildrenListed) return;
    // Has to be a copy, since the next call overwrites the stored list.
    const std::vector<TAccessible*> before = data->Children;
    GetChildCount(wrapper);  // lists them anew
    const std::vector<TAccessible*>& now = data->Children;
    // Removals with their old indexes, from the end, then additions.
    for (std::size_t i = before.size(); i-- > 0;) {
        if (std::find(now.begin(), now.end(), before[i]) != now.end()) continue;
        // The pointer serves only as a key here, as the object behind it may no longer exist.
        AtkObject* child = data->Registry->ExistingWrapper(before[i]);
        g_signal_emit_by_name(wrapper, "children-changed::remove", static_cast<guint>(i), child);
    }
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (std::find(before.begin(), before.end(), now[i]) != before.end()) continue;
        AtkObject* child = data->Registry->WrapperFor(now[i]);
        g_signal_emit_by_name(wrapper, "children-changed::add", static_cast<guint>(i), child);
    }
}

// Meant for changes that touch an object's children as a group. A child without a wrapper is
// passed over: no client has been given anything about it, so there is no earlier answer to
// correct.
void EmitAtkChildStateChanges(AtkObject* wrapper) {
    TWrapperData* data = AttachedDataOf(wrapper);
    if (data == nullptr) return;
    for (int i = 0, n = data->Core->ChildCount(); i < n; ++i) {
        if (AtkObject* child = data->Registry->ExistingWrapper(data->Core->Child(i))) EmitAtkStateChanges(child);
    }
}

}  // namespace pickchar

// A client's range goes from the ATK-AT-SPI bridge to ATK as it came, and
// ATK prints a critical warning for each one that is empty or starts before
// the text (and aborts under G_DEBUG=fatal-criticals): a client could fill
// standard error without end. The check must come before ATK's, and the
// bridge calls ATK's function itself, so this definition stands in for it:
// the bridge's library takes the first definition in its lookup scope, the
// program's global libraries and then this module's group, module first.
// That holds as the layer loads the module (RTLD_LOCAL, from a program that
// does not link ATK); in a program that already has ATK or the ATK-AT-SPI
// bridge among its global libraries (one that also links GTK), ATK's own
// function is the one called, and a bad range costs a warning again, no
// more. It checks the range, answers an empty rectangle for a bad one, and
// otherwise does what ATK's does.
extern "C" __attribute__((visibility("default"))) void atk_text_get_range_extents(AtkText* text, gint start_offset,
                                                                                  gint end_offset, AtkCoordType coords,
                                                                                  AtkTextRectangle* rect) {
    if (rect == nullptr) return;
    *rect = AtkTextRectangle{0, 0, 0, 0};
    if (!ATK_IS_TEXT(text) || start_offset < 0 || start_offset >= end_offset) return;
    AtkTextIface* iface = ATK_TEXT_GET_IFACE(text);
    if (iface->get_range_extents != nullptr) iface->get_range_extents(text, start_offset, end_offset, coords, rect);
}
