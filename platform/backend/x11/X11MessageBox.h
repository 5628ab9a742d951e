#pragma once
// The window of ReportError on X11: the backends' message box, a dialog to
// the window manager, which gives the focus back to the window that had it
// when it closes.

#include <string_view>

#include "platform/backend/MessageBox.h"
#include "platform/backend/x11/X11Window.h"

namespace pickchar {

class TX11Connection;

class TX11MessageBox final : public TMessageBox {
public:
    TX11MessageBox(TX11Connection& connection, std::string_view title, std::string_view text);

    TX11Window& Window() { return static_cast<TX11Window&>(TMessageBox::Window()); }
    unsigned long ReturnFocusTo() const { return FReturnFocus; }

private:
    unsigned long FReturnFocus = 0;
};

}  // namespace pickchar
