/*
 * Notes the focused window, creates the box's own, marks it a dialog and hands it to the base
 * class.
 */
#include "platform/backend/x11/X11MessageBox.h"

#include "platform/backend/x11/X11Connection.h"

namespace pickchar {

TX11MessageBox::TX11MessageBox(TX11Connection& connection, std::string_view title, std::string_view text)
    : TMessageBox(text) {
    // Stays 0 when no window of the connection has the focus.
    if (connection.Focused() != nullptr) FReturnFocus = connection.Focused()->Id();
    std::unique_ptr<TX11Window> window = connection.CreateWindow(Params(title, connection.ScreenSize()), *this);
    // Replaces the type written by the window's own constructor.
    XChangeProperty(connection.Dpy(), window->Id(), connection.NET_WM_WINDOW_TYPE, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&connection.NET_WM_WINDOW_TYPE_DIALOG), 1);
    Open(std::move(window));
}

}  // namespace pickchar
