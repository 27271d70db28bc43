// The compact style of the gadgets and the fitting of their texts into their boxes.
#include "toolkit/gadget_fit.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "toolkit/gadgets.h"

namespace tk {
namespace {

// Below this a text is no longer comfortable to read; a box too small for it cuts the text.
constexpr double kReadablePoints = 8;
constexpr double kStepPoints = 0.5;
constexpr const char* kFitKey = "tk-fit";

struct Fit {
    GtkCssProvider* provider = nullptr;  // the gadget's own style (see SetFittedSize)
    double size = 0;                     // of the provider, in the desktop font's unit
    bool reduced = false;                // the provider sets a size below the desktop's
    bool stopped = false;                // the program chose the gadget's font
    GtkRequisition chrome{};             // what the gadget takes beyond its text
};

void FreeFit(gpointer p) {
    auto* fit = static_cast<Fit*>(p);
    if (fit->provider) g_object_unref(fit->provider);
    delete fit;
}

// Gadgets that have (or had) a fit; the registry says whether they still exist.
std::set<int>& Fitted() {
    static auto* numbers = new std::set<int>;
    return *numbers;
}

bool FittedKind(GadgetKind kind) {
    return kind == GadgetButton || kind == GadgetCheckBox || kind == GadgetString ||
           kind == GadgetSpin || kind == GadgetComboBox || kind == GadgetText;
}

// The widget that shows the gadget's text: a button's label, else the field.
GtkWidget* TextWidget(const GadgetData& g) {
    if (GTK_IS_BUTTON(g.inner)) {
        if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(g.inner)); GTK_IS_LABEL(child))
            return child;
    }
    return g.inner;
}

// The text whose width counts as well as its height: a push button's, a check box's and a text
// gadget's, which would otherwise be shortened with an ellipsis. nullptr for a field, whose text
// scrolls, and for an empty text.
const char* WidthText(const GadgetData& g) {
    const char* text = nullptr;
    if (g.kind == GadgetButton || g.kind == GadgetCheckBox) {
        text = gtk_button_get_label(GTK_BUTTON(g.inner));
    } else if (g.kind == GadgetText && GTK_IS_LABEL(g.inner)) {
        text = gtk_label_get_text(GTK_LABEL(g.inner));
    }
    return text && *text ? text : nullptr;
}

PangoFontDescription* StyleFont(GtkWidget* widget) {
    PangoFontDescription* font = nullptr;
    gtk_style_context_get(gtk_widget_get_style_context(widget), gtk_widget_get_state_flags(widget),
                          "font", &font, nullptr);
    return font ? font : pango_font_description_from_string("Sans 10");
}

double DesktopFontSize() {
    gchar* name = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
    PangoFontDescription* font = pango_font_description_from_string(name && *name ? name : "");
    g_free(name);
    const int size = pango_font_description_get_size(font);
    pango_font_description_free(font);
    return size > 0 ? static_cast<double>(size) / PANGO_SCALE : 10;
}

// The logical size of a text (or of a line of letters) in the font at the size.
GtkRequisition TextSize(GtkWidget* widget, const char* text, PangoFontDescription* font,
                        double size) {
    if (pango_font_description_get_size_is_absolute(font)) {
        pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    } else {
        pango_font_description_set_size(font, static_cast<int>(size * PANGO_SCALE));
    }
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, text && *text ? text : "Ag");
    pango_layout_set_font_description(layout, font);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    if (GTK_IS_ENTRY(widget)) {
        // An entry takes the taller of its font's ascent and descent and a line of its text: at
        // some sizes the two round a pixel apart, either way.
        PangoContext* context = gtk_widget_get_pango_context(widget);
        PangoFontMetrics* metrics =
            pango_context_get_metrics(context, font, pango_context_get_language(context));
        const int height = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) +
                                        pango_font_metrics_get_descent(metrics));
        pango_font_metrics_unref(metrics);
        return {0, std::max(height, logical.height)};
    }
    return {text ? logical.width : 0, logical.height};
}

double SizeOf(const PangoFontDescription* font) {
    return static_cast<double>(pango_font_description_get_size(font)) / PANGO_SCALE;
}

// What the gadget takes beyond its text: its minimum size less that of its text. Measured once,
// on the new gadget: a shown widget's style catches up with a change of the desktop font only
// at its next frame, and its text and its minimum size may not do so together.
GtkRequisition Chrome(GadgetData& g) {
    GtkWidget* text = TextWidget(g);
    // An ellipsizing label asks for the width of its ellipsis only: measured whole here.
    const PangoEllipsizeMode ellipsize =
        GTK_IS_LABEL(text) ? gtk_label_get_ellipsize(GTK_LABEL(text)) : PANGO_ELLIPSIZE_NONE;
    if (ellipsize != PANGO_ELLIPSIZE_NONE) {
        gtk_label_set_ellipsize(GTK_LABEL(text), PANGO_ELLIPSIZE_NONE);
    }
    gtk_widget_set_size_request(g.outer, -1, -1);
    GtkRequisition minimum{};
    gtk_widget_get_preferred_size(g.outer, &minimum, nullptr);
    gtk_widget_set_size_request(g.outer, g.width > 0 ? g.width : 1, g.height > 0 ? g.height : 1);
    if (ellipsize != PANGO_ELLIPSIZE_NONE) gtk_label_set_ellipsize(GTK_LABEL(text), ellipsize);
    PangoFontDescription* font = StyleFont(text);
    const GtkRequisition shown = TextSize(text, WidthText(g), font, SizeOf(font));
    pango_font_description_free(font);
    return {minimum.width - shown.width, minimum.height - shown.height};
}

// The gadget's own style: no transition (the theme animates a change of font-size over a fifth
// of a second, during which the gadget asks for sizes between the old and the new one and a
// measure meets the old one), and the fitted size where the desktop's does not fit. A label
// takes that size as an attribute of its own: a label given it through the style alone could
// go back to the desktop's size for good after a look at its style at the wrong moment.
void SetFittedSize(GadgetData& g, Fit& fit, double size, double desktop) {
    const bool reduced = size != desktop;
    if (fit.provider && fit.reduced == reduced && (!reduced || fit.size == size)) return;
    GtkWidget* text = TextWidget(g);
    const bool label = GTK_IS_LABEL(text);
    if (label) {
        PangoAttrList* attributes = nullptr;
        if (reduced) {
            PangoFontDescription* font = StyleFont(text);
            const int units = static_cast<int>(size * PANGO_SCALE);
            attributes = pango_attr_list_new();
            pango_attr_list_insert(attributes, pango_font_description_get_size_is_absolute(font)
                                                   ? pango_attr_size_new_absolute(units)
                                                   : pango_attr_size_new(units));
            pango_font_description_free(font);
        }
        gtk_label_set_attributes(GTK_LABEL(text), attributes);
        if (attributes) pango_attr_list_unref(attributes);
    }
    if (fit.provider) {
        ApplyFontCss(g.outer, fit.provider, false);
        g_object_unref(fit.provider);
        fit.provider = nullptr;
    }
    char css[96];
    if (reduced && !label) {
        std::snprintf(css, sizeof css, "* { font-size: %.1fpt; transition: none; }", size);
    } else {
        std::snprintf(css, sizeof css, "* { transition: none; }");
    }
    fit.provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(fit.provider, css, -1, nullptr);
    fit.size = size;
    fit.reduced = reduced;
    ApplyFontCss(g.outer, fit.provider, true);
}

void RefitAll() {
    auto& numbers = Fitted();
    for (auto it = numbers.begin(); it != numbers.end();) {
        GadgetData* g = FindGadget(*it);
        if (!g || !g_object_get_data(G_OBJECT(g->outer), kFitKey)) {
            it = numbers.erase(it);
            continue;
        }
        FitGadgetToBox(*g);
        ++it;
    }
}

}  // namespace

void InstallCompactStyle() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // The line box of a check box's text keeps room above the capitals for accents; two pixels
    // of it may lie outside the box, so that a layout's 15-pixel rows show the desktop's size.
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(
        css,
        "entry.tk-gadget, checkbutton.tk-gadget {"
        "  min-height: 0; min-width: 0; padding-top: 0;"
        "  padding-bottom: 0; }\n"
        "checkbutton.tk-gadget { padding-left: 0; padding-right: 0; }\n"
        "checkbutton.tk-gadget check { margin: 0 2px 0 0;"
        "  min-height: 11px; min-width: 11px; }\n"
        "checkbutton.tk-gadget > label { margin-top: -2px; }\n"
        "button.tk-gadget, combobox.tk-gadget button { min-height: 0; min-width: 0;"
        "  padding: 0 4px; }\n"
        ".tk-spin entry.tk-gadget { padding-left: 3px; padding-right: 2px;"
        "  border-top-right-radius: 0; border-bottom-right-radius: 0; }\n"
        "button.tk-spin-step { min-height: 0; min-width: 0;"
        "  padding: 0 2px; border-radius: 0; }\n",
        -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    GtkSettings* settings = gtk_settings_get_default();
    for (const char* signal : {"notify::gtk-font-name", "notify::gtk-xft-dpi"}) {
        g_signal_connect(settings, signal,
                         G_CALLBACK(+[](GObject*, GParamSpec*, gpointer) { RefitAll(); }), nullptr);
    }
}

void FitGadgetToBox(GadgetData& g) {
    if (!FittedKind(g.kind) || !g.container) return;
    auto* fit = static_cast<Fit*>(g_object_get_data(G_OBJECT(g.outer), kFitKey));
    if (!fit) {
        fit = new Fit;
        fit->chrome = Chrome(g);
        g_object_set_data_full(G_OBJECT(g.outer), kFitKey, fit, FreeFit);
        Fitted().insert(g.number);
    }
    if (fit->stopped) return;
    const GtkRequisition chrome = fit->chrome;
    GtkWidget* text = TextWidget(g);
    PangoFontDescription* font = StyleFont(text);
    const double desktop = DesktopFontSize();
    const double floor = std::min(kReadablePoints, desktop);
    double size = desktop;
    for (;; size -= kStepPoints) {
        const GtkRequisition need = TextSize(text, WidthText(g), font, size);
        const bool fits = chrome.height + need.height <= g.height &&
                          (!WidthText(g) || chrome.width + need.width <= g.width);
        if (fits || size - kStepPoints < floor) break;
    }
    pango_font_description_free(font);
    SetFittedSize(g, *fit, size, desktop);
}

void StopFittingGadget(GadgetData& g) {
    auto* fit = static_cast<Fit*>(g_object_get_data(G_OBJECT(g.outer), kFitKey));
    if (!fit) return;
    SetFittedSize(g, *fit, DesktopFontSize(), DesktopFontSize());
    fit->stopped = true;
}

int FittedKindRequiredHeight(GadgetData& g) {
    auto* fit = static_cast<Fit*>(g_object_get_data(G_OBJECT(g.outer), kFitKey));
    if (!fit || !FittedKind(g.kind) || !g.container) return -1;
    GtkWidget* text = TextWidget(g);
    PangoFontDescription* font = StyleFont(text);
    const double size = fit->stopped ? SizeOf(font) : DesktopFontSize();
    // All the lines of a text gadget's text.
    const int height = fit->chrome.height + TextSize(text, WidthText(g), font, size).height;
    pango_font_description_free(font);
    return height;
}

void ApplyFontCss(GtkWidget* widget, GtkCssProvider* css, bool add) {
    GtkStyleContext* context = gtk_widget_get_style_context(widget);
    if (add) {
        gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    } else {
        gtk_style_context_remove_provider(context, GTK_STYLE_PROVIDER(css));
    }
    if (!GTK_IS_CONTAINER(widget)) return;
    struct Walk {
        GtkCssProvider* css;
        bool add;
    } walk{css, add};
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer p) {
            auto* w = static_cast<Walk*>(p);
            ApplyFontCss(child, w->css, w->add);
        },
        &walk);
}

}  // namespace tk
