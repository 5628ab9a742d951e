#pragma once
// The standard controls: the label, the base of pressed controls, the
// check box and the edit box, each in a header of its own.

#include "platform/controls/Label.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/Edit.h"
