// The accessible object type of the list view: a table for screen readers
// (toolkit/list_view_accessible.cpp).
#pragma once

#include <glib-object.h>

namespace tk {

GType ListViewAccessibleType();

}  // namespace tk
