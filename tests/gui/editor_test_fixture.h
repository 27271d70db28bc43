// A window with editors made from placeholder gadgets, for the editor wrapper's GUI tests, and
// helpers that read an editor back and click into it.
#pragma once
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "Scintilla.h"
#include "editor/scintilla_core.h"
#include "editor/scintilla_setup.h"
#include "toolkit/gadgets.h"
#include "toolkit/toolkit.h"

// Opens kWindow before each test. Afterwards it frees every gadget listed in gadgets_ and then
// closes the window, so subclasses record each gadget they add.
class EditorTest : public ::testing::Test {
  protected:
    static constexpr int kWindow = 4242;

    void SetUp() override {
        Scintilla_InitWrapper();
        ASSERT_TRUE(tk::OpenWindow(kWindow, 0, 0, 640, 480, "editor test"));
        tk::FlushEvents();
    }

    void TearDown() override {
        // Passes -1 to the elapsed-time override that text tests set to fixed times.
        tk::testing::SetElapsedMillisecondsOverride(-1);
        for (int gadget : gadgets_) tk::FreeGadget(gadget);
        tk::CloseWindow(kWindow);
        tk::FlushEvents();
    }

    // A placeholder label turned into an initialised editor.
    int64_t MakeEditor(int gadget, ScintillaCallback callback = nullptr, int64_t digits = 0) {
        // The label is converted first and then initialised, and is recorded so TearDown frees it.
        GtkWidget* label = gtk_label_new("placeholder");
        tk::AddGadget(kWindow, gadget, tk::GadgetText, label, label, 10, 10, 400, 300);
        Scintilla_Convert2Scintilla(gadget, callback);
        Scintilla_InitGadget(gadget, digits);
        gadgets_.push_back(gadget);
        return gadget;
    }

    static int64_t Send(int64_t gadget, int64_t message, int64_t wParam = 0, int64_t lParam = 0) {
        return _ScintillaSendMessage(gadget, message, wParam, lParam);
    }

    static std::string RawText(int64_t gadget) {
        // SCI_GETTEXT's size counts a terminating NUL, so the buffer is one byte longer and that
        // byte is popped. Embedded NULs survive because the length comes from SCI_GETLENGTH.
        std::string buffer(static_cast<size_t>(Send(gadget, SCI_GETLENGTH)) + 1, '\0');
        Send(gadget, SCI_GETTEXT, static_cast<int64_t>(buffer.size()),
             reinterpret_cast<int64_t>(buffer.data()));
        buffer.pop_back();
        return buffer;
    }

    // The style of every byte of the document.
    static std::vector<int> Styles(int64_t gadget) {
        std::vector<int> styles;
        // One query per byte, so a multi-byte character gives several equal entries.
        for (int64_t i = 0, n = Send(gadget, SCI_GETLENGTH); i < n; ++i) {
            styles.push_back(static_cast<int>(Send(gadget, SCI_GETSTYLEAT, i)));
        }
        return styles;
    }

    static void DrainGtk() {
        while (gtk_events_pending()) gtk_main_iteration();
    }

    // Presses and releases a mouse button over the character at the byte position.
    static void ClickAt(int64_t gadget, int64_t bytePos, unsigned button) {
        DrainGtk();
        GtkWidget* widget = tk::GadgetWidget(static_cast<int>(gadget));
        // Two pixels right of the character's left edge and half a text height below its line top,
        // so the click lands inside the character.
        double x = static_cast<double>(Send(gadget, SCI_POINTXFROMPOSITION, 0, bytePos)) + 2;
        double y = static_cast<double>(Send(gadget, SCI_POINTYFROMPOSITION, 0, bytePos)) +
                   static_cast<double>(Send(gadget, SCI_TEXTHEIGHT, 0)) / 2;
        GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
        for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
            GdkEvent* event = gdk_event_new(type);
            // The event holds a reference to the GDK window, and gdk_event_free releases it.
            event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
            event->button.x = x;
            event->button.y = y;
            event->button.button = button;
            event->button.time = GDK_CURRENT_TIME;
            gdk_event_set_device(event, gdk_seat_get_pointer(seat));
            gtk_widget_event(widget, event);
            gdk_event_free(event);
        }
        // Drained again, so the widget has handled both events before ClickAt returns.
        DrainGtk();
    }

    std::vector<int> gadgets_;
};
