// Gadgets that draw whole inside the fixed boxes of the windows' pixel layouts. The themes give
// buttons, fields, combo boxes, spins and check boxes more room than those boxes allow (a theme
// button needs 34 pixels where a layout gives 20), so the toolkit's compact style takes their
// padding and minimum sizes away; where the desktop font is still too large for a box, the
// gadget's text gets the largest size that fits, never below a readable floor, rather than being
// cut. Not for use outside toolkit/.
#pragma once
#include <gtk/gtk.h>

namespace tk {

struct GadgetData;

// The compact style, installed once for the screen.
void InstallCompactStyle();
// Fits the text of a gadget of a fitted kind to its box; again whenever the box, the text or the
// desktop font changes. Other kinds are left alone.
void FitGadgetToBox(GadgetData& g);
// A gadget whose font the program set keeps that font: no fitting from now on.
void StopFittingGadget(GadgetData& g);
// The height the gadget needs to show its text at the desktop font's size, or -1 for a kind
// that is not fitted.
int FittedKindRequiredHeight(GadgetData& g);
// Adds (or removes) a style provider on the widget and every widget inside it: fonts are
// inherited through CSS only from the node itself.
void ApplyFontCss(GtkWidget* widget, GtkCssProvider* css, bool add);

}  // namespace tk
