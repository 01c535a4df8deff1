#pragma once
// The display timer lives with the main queue in sys/foundation; this path
// stays only for the unit controller, which still includes it from here.
#include "sys/foundation/CTime.h"
