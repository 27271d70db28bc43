// Dialogs laid out from an XML description of nested boxes and gadgets: the window grows with
// the boxes, a box gives its extra space to one of its items, and the gadgets are found by their
// names. The gadgets are registered like any other, so their texts, items and events work as
// usual.
//
// The dialect:
//   <window name="..." text="title" flags="sizeable|systemmenu|tool"
//           minwidth="auto" minheight="auto">   one element inside: the window's box
//   <vbox expand="N"> / <hbox expand="N">       items stacked / side by side; the N-th (1-based)
//                                               takes the extra space
//   <text name text/> <string name text/> <button name text/> <buttonimage name/>
//   <listicon name text="first column title" width="first column width"
//             flags="multiselect|checkboxes|alwaysshowselection|fullrowselect"/>
#pragma once
#include <string>
#include <string_view>

namespace tk {

// Reads a description. Returns the dialog's number (1 or more), or 0 when the text is not
// well-formed XML or names an element that is not in the dialect.
int CreateXmlDialog(std::string_view description);
bool IsXmlDialog(int dialog);
// Opens the dialog's window with this name at the outer position and inner size (transient for
// parent when it is a window, -1 for none) under a window number the layer hands out; the window
// is at least as large as its items need when its minimum size is automatic. Returns the window
// number, or -1 when there is no such window element or it cannot be opened.
int OpenXmlDialogWindow(int dialog, const std::string& name, int x, int y, int width, int height,
                        int parent = -1);
// The open dialog's window, or -1.
int XmlDialogWindow(int dialog);
// The gadget of that name in the open dialog, or -1.
int XmlDialogGadget(int dialog, const std::string& name);
// Lays the dialog out again after texts changed (a larger minimum size grows the window).
void RefreshXmlDialog(int dialog);
// Frees the dialog; its window closes.
void FreeXmlDialog(int dialog);

}  // namespace tk
