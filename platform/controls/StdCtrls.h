#pragma once
// The standard controls: the label and the check box, each in a header of
// its own.

#include "platform/controls/Label.h"
#include "platform/controls/CheckBox.h"
