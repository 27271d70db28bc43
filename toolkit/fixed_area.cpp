// The gadget area of a window: a GtkFixed that asks for no space of its own beyond its size
// request, gives every gadget exactly the box it was placed in, draws nothing of a gadget outside
// its box, and moves the keyboard focus through its gadgets in reading order.
#include "toolkit/fixed_area.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

namespace {

struct TkFixedArea {
    GtkFixed parent;
};
struct TkFixedAreaClass {
    GtkFixedClass parent_class;
};

G_DEFINE_TYPE(TkFixedArea, tk_fixed_area, GTK_TYPE_FIXED)

// GTK raises this to the size request set on the widget (the window's minimum size).
void NoPreferredSize(GtkWidget*, gint* minimum, gint* natural) { *minimum = *natural = 0; }

struct Placed {
    GtkWidget* widget;
    int x, y;
};

std::vector<Placed> Children(GtkWidget* area) {
    std::vector<Placed> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    for (GList* l = children; l; l = l->next) {
        int x = 0, y = 0;
        gtk_container_child_get(GTK_CONTAINER(area), GTK_WIDGET(l->data), "x", &x, "y", &y,
                                nullptr);
        out.push_back({GTK_WIDGET(l->data), x, y});
    }
    g_list_free(children);
    return out;
}

// The box a gadget was placed in. A child without a size of its own (a dialog's layout) fills
// the area from its place.
GdkRectangle Box(const Placed& c, int areaWidth, int areaHeight) {
    int width = 0, height = 0;
    gtk_widget_get_size_request(c.widget, &width, &height);
    if (width < 0 && height < 0) {
        width = areaWidth - c.x;
        height = areaHeight - c.y;
    }
    return {c.x, c.y, std::max(width, 1), std::max(height, 1)};
}

// A larger desktop font makes texts need more room than the window's layout gives them: a text
// or check box keeps its box (its text is cut) rather than growing over its neighbours. Other
// widgets get at least their minimum size (GTK's own parts fail below it), but are drawn only
// inside their box.
void AllocateBoxes(GtkWidget* area, GtkAllocation* allocation) {
    gtk_widget_set_allocation(area, allocation);
    if (gtk_widget_get_has_window(area) && gtk_widget_get_realized(area)) {
        gdk_window_move_resize(gtk_widget_get_window(area), allocation->x, allocation->y,
                               allocation->width, allocation->height);
    }
    const bool own = gtk_widget_get_has_window(area);
    for (const Placed& c : Children(area)) {
        if (!gtk_widget_get_visible(c.widget)) continue;
        GtkRequisition minimum;
        gtk_widget_get_preferred_size(c.widget, &minimum, nullptr);
        const GdkRectangle box = Box(c, allocation->width, allocation->height);
        const bool cut = GTK_IS_LABEL(c.widget) || GTK_IS_CHECK_BUTTON(c.widget);
        GtkAllocation place{box.x + (own ? 0 : allocation->x), box.y + (own ? 0 : allocation->y),
                            cut ? box.width : std::max(box.width, minimum.width),
                            cut ? box.height : std::max(box.height, minimum.height)};
        gtk_widget_size_allocate(c.widget, &place);
    }
}

gboolean DrawClipped(GtkWidget* area, cairo_t* cr) {
    for (const Placed& c : Children(area)) {
        if (!gtk_widget_is_drawable(c.widget)) continue;
        const GdkRectangle box =
            Box(c, gtk_widget_get_allocated_width(area), gtk_widget_get_allocated_height(area));
        cairo_save(cr);
        cairo_rectangle(cr, box.x, box.y, box.width, box.height);
        cairo_clip(cr);
        gtk_container_propagate_draw(GTK_CONTAINER(area), c.widget, cr);
        cairo_restore(cr);
    }
    return FALSE;
}

// Reading order: the next gadget is, of those with no other gadget wholly above them, the one
// furthest left (the higher one when two start at the same x). A column of check boxes beside a
// tall editor thus comes after the editor, and a row of gadgets goes left to right although
// their tops differ a little. A column that starts above a gadget (beside the editor's caption)
// but runs on beside the gadget's top does not stand above it: the editor comes first.
std::vector<Placed> ReadingOrder(std::vector<Placed> left) {
    const std::vector<Placed> all = left;
    auto bottom = [](const Placed& c) {
        int width = 0, height = 0;
        gtk_widget_get_size_request(c.widget, &width, &height);
        return c.y + std::max(height, 1);
    };
    // Whether the gadgets stacked right under o (same x, each starting where the one above ends)
    // reach from above c's top to below it.
    auto columnBeside = [&](const Placed& o, const Placed& c) {
        for (int end = bottom(o); end <= c.y;) {
            auto next = std::find_if(all.begin(), all.end(), [&](const Placed& n) {
                return n.widget != o.widget && n.x == o.x && n.y == end;
            });
            if (next == all.end()) return false;
            end = bottom(*next);
            if (next->y < c.y && end > c.y) return true;
        }
        return false;
    };
    std::vector<Placed> order;
    while (!left.empty()) {
        auto best = left.end();
        for (auto c = left.begin(); c != left.end(); ++c) {
            const bool covered = std::any_of(left.begin(), left.end(), [&](const Placed& o) {
                return o.widget != c->widget && bottom(o) <= c->y && !columnBeside(o, *c);
            });
            if (!covered &&
                (best == left.end() || c->x < best->x || (c->x == best->x && c->y < best->y))) {
                best = c;
            }
        }
        order.push_back(*best);
        left.erase(best);
    }
    return order;
}

// Tab and Shift+Tab go through the gadgets in reading order, whatever order they were made in;
// other directions are GTK's.
gboolean FocusInReadingOrder(GtkWidget* area, GtkDirectionType direction) {
    if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) {
        return GTK_WIDGET_CLASS(tk_fixed_area_parent_class)->focus(area, direction);
    }
    std::vector<Placed> children = ReadingOrder(Children(area));
    if (direction == GTK_DIR_TAB_BACKWARD) std::reverse(children.begin(), children.end());
    auto next = children.begin();
    if (GtkWidget* current = gtk_container_get_focus_child(GTK_CONTAINER(area))) {
        next = std::find_if(children.begin(), children.end(),
                            [current](const Placed& c) { return c.widget == current; });
        // Within the gadget first (a scroll area's own gadgets), then on to the next.
        if (next != children.end() && gtk_widget_child_focus(current, direction)) return TRUE;
        if (next != children.end()) ++next;
    }
    for (; next != children.end(); ++next) {
        if (gtk_widget_is_drawable(next->widget) && gtk_widget_is_sensitive(next->widget) &&
            gtk_widget_child_focus(next->widget, direction)) {
            return TRUE;
        }
    }
    return FALSE;
}

void tk_fixed_area_class_init(TkFixedAreaClass* klass) {
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
    widget->get_preferred_width = NoPreferredSize;
    widget->get_preferred_height = NoPreferredSize;
    widget->size_allocate = AllocateBoxes;
    widget->draw = DrawClipped;
    widget->focus = FocusInReadingOrder;
}

void tk_fixed_area_init(TkFixedArea*) {}

}  // namespace

namespace tk {

GtkWidget* NewFixedArea() { return GTK_WIDGET(g_object_new(tk_fixed_area_get_type(), nullptr)); }

}  // namespace tk
