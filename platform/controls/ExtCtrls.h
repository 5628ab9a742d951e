#pragma once
// The further standard controls: the panel, in a header of its own.

#include "platform/controls/Panel.h"
