#pragma once
// Forms, the hint window and the application object with its message loop,
// each in a header of its own.

#include "platform/controls/Form.h"
#include "platform/controls/HintWindow.h"
#include "platform/controls/Application.h"
