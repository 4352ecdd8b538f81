// The keys of the 41 windows, in catalogue order. They name the windows of the
// front end and are the keys of access control; the list itself is derived
// from the window table in app/modules.h.
#pragma once

#include "app/modules.h"
