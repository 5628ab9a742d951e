/*
 * Puts a loader in front of the one in Pango's cairo font map, which may swap the requested
 * language for the context's before calling the stock loader. NewTextFontMap makes a stock map to
 * learn its type, then creates an instance of a subclass registered from it. The scope objects
 * only set a flag, which the loader reads on each call.
 */
#include "platform/graphics/FontMap.h"

#include <pango/pangocairo.h>

#include <cstring>

namespace pickchar {

namespace {

bool OwnFontSets = false;

using TLoadFontset = PangoFontset* (*)(PangoFontMap*, PangoContext*, const PangoFontDescription*, PangoLanguage*);
TLoadFontset StockLoadFontset = nullptr;

PangoFontset* LoadFontset(PangoFontMap* map, PangoContext* context, const PangoFontDescription* description,
                          PangoLanguage* language) {
    // An emoji run asks for the family "emoji"; its font set stays Pango's.
    const char* family = pango_font_description_get_family(description);
    const bool emoji = family != nullptr && std::strcmp(family, "emoji") == 0;
    if (OwnFontSets && !emoji && context != nullptr) language = pango_context_get_language(context);
    return StockLoadFontset(map, context, description, language);
}

void InitClass(gpointer klass, gpointer) {
    auto* c = PANGO_FONT_MAP_CLASS(klass);
    // GObject fills the new class structure from the parent's, so this slot still holds the stock
    // loader; saved after the overwrite, it would make LoadFontset call itself.
    StockLoadFontset = c->load_fontset;
    c->load_fontset = LoadFontset;
}

// A subclass of the type Pango made, registered once; invalid where that
// type is final or the name is taken.
GType TextFontMapType(GType stock) {
    // The first call decides; later calls get the same result whatever `stock` they pass.
    static const GType type = [stock] {
        constexpr const char* name = "PickCharTextFontMap";
        if (g_type_from_name(name) != 0 || !G_TYPE_IS_DERIVABLE(stock) || G_TYPE_IS_FINAL(stock)) {
            return static_cast<GType>(G_TYPE_INVALID);
        }
        GTypeQuery query{};
        g_type_query(stock, &query);
        if (query.type == 0) return static_cast<GType>(G_TYPE_INVALID);
        GTypeInfo info{};
        info.class_size = static_cast<guint16>(query.class_size);
        info.class_init = InitClass;
        info.instance_size = static_cast<guint16>(query.instance_size);
        return g_type_register_static(stock, name, &info, static_cast<GTypeFlags>(0));
    }();
    return type;
}

}  // namespace

PangoFontMap* NewTextFontMap() {
    PangoFontMap* stock = pango_cairo_font_map_new();
    const GType type = TextFontMapType(G_OBJECT_TYPE(stock));
    if (type == G_TYPE_INVALID) return stock;
    g_object_unref(stock);
    return PANGO_FONT_MAP(g_object_new(type, nullptr));
}

// Each scope restores the value it found, so nested scopes must end in reverse order.
TOwnFontSet::TOwnFontSet(bool on) : FWasOn(OwnFontSets) { OwnFontSets = on; }

TOwnFontSet::~TOwnFontSet() { OwnFontSets = FWasOn; }

}  // namespace pickchar
