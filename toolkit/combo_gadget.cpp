// The editable combo box gadget over GtkComboBoxText with an entry. The gadget's inner widget is
// the entry, so that focus and text go where the typing happens.
#include <gtk/gtk.h>

#include "toolkit/gadget_fit.h"
#include "toolkit/gadget_kinds.h"
#include "toolkit/toolkit_internal.h"

namespace tk {
namespace {

// Fires for typing and for picking a list entry, since both change the entry's text.
void OnEntryChanged(GtkEditable*, gpointer data) {
    QueueGadgetEventOf(GPOINTER_TO_INT(data), EventTypeChange);
}

// Null unless the gadget exists and is a combo box.
GadgetData* Combo(int gadget) {
    GadgetData* g = FindGadget(gadget);
    return g && g->kind == GadgetComboBox ? g : nullptr;
}

}  // namespace

// The window is checked first, so nothing is built or numbered when it is missing.
int ComboBoxGadget(int number, int window, int x, int y, int width, int height) {
    if (!FindWindow(window)) return -1;
    if (number == static_cast<int>(kNone)) number = AllocateGadgetNumber();
    GtkWidget* combo = gtk_combo_box_text_new_with_entry();
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo));
    // Without this the entry asks for room for 20 characters, wider than many gadgets.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    InstallCompactStyle();
    // The tk-gadget class goes on both the combo and its entry.
    for (GtkWidget* part : {combo, entry})
        gtk_style_context_add_class(gtk_widget_get_style_context(part), "tk-gadget");
    g_signal_connect(entry, "changed", G_CALLBACK(OnEntryChanged), GINT_TO_POINTER(number));
    // The outer widget is the combo, which owns the list; the inner one is the entry.
    GadgetData* g = AddGadget(window, number, GadgetComboBox, combo, entry, x, y, width, height);
    return g ? g->number : -1;
}

// Appends to the list without checking for duplicates; the entry's text stays as it is.
void AddComboBoxEntry(int gadget, const std::string& text) {
    if (GadgetData* g = Combo(gadget)) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(g->outer), text.c_str());
    }
}

void ClearComboBoxEntries(int gadget) {
    if (GadgetData* g = Combo(gadget)) gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(g->outer));
}

// Walks the model's rows, reading the column that holds the entry text. Each string is copied,
// then GLib's copy is freed.
std::vector<std::string> ComboBoxEntries(int gadget) {
    std::vector<std::string> entries;
    GadgetData* g = Combo(gadget);
    if (!g) return entries;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(g->outer));
    const int column = gtk_combo_box_get_entry_text_column(GTK_COMBO_BOX(g->outer));
    GtkTreeIter iter;
    for (bool more = gtk_tree_model_get_iter_first(model, &iter); more;
         more = gtk_tree_model_iter_next(model, &iter)) {
        gchar* text = nullptr;
        gtk_tree_model_get(model, &iter, column, &text, -1);
        entries.emplace_back(text ? text : "");
        g_free(text);
    }
    return entries;
}

// Reads the entry, so typed text not in the list is returned too.
std::string ComboBoxText(int gadget) {
    GadgetData* g = Combo(gadget);
    return g ? gtk_entry_get_text(GTK_ENTRY(g->inner)) : std::string();
}

void SetComboBoxText(int gadget, const std::string& text) {
    GadgetData* g = Combo(gadget);
    // Blocking matches the handler by function and data; the data is the gadget number given at
    // connection, which equals `gadget` here. Equal text returns before anything is blocked.
    if (!g || text == gtk_entry_get_text(GTK_ENTRY(g->inner))) return;
    // The program's own change is no user event.
    g_signal_handlers_block_by_func(g->inner, reinterpret_cast<gpointer>(OnEntryChanged),
                                    GINT_TO_POINTER(gadget));
    gtk_entry_set_text(GTK_ENTRY(g->inner), text.c_str());
    g_signal_handlers_unblock_by_func(g->inner, reinterpret_cast<gpointer>(OnEntryChanged),
                                      GINT_TO_POINTER(gadget));
}

}  // namespace tk
