#pragma once
// Controls: TControl, TWinControl, TCustomControl and TGraphicControl, with
// their messages, focus, keyboard and mouse handling and painting hooks,
// each in a header of its own.

#include "platform/controls/Control.h"
#include "platform/controls/WinControl.h"
#include "platform/controls/CustomControl.h"
#include "platform/controls/GraphicControl.h"
