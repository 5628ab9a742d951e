#pragma once
// The standard controls: the label, the base of pressed controls, the
// push button, the check box, the edit box and the group box, each in a
// header of its own.

#include "platform/controls/Label.h"
#include "platform/controls/ButtonControl.h"
#include "platform/controls/Button.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/Edit.h"
#include "platform/controls/GroupBox.h"
