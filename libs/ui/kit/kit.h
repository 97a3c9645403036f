#pragma once

// The whole kit, for panels and dialogs. `tests/gallery.cpp` shows every widget in use.

#include "ui/kit/buttons.h"
#include "ui/kit/card.h"
#include "ui/kit/context.h"
#include "ui/kit/drag_drop.h"
#include "ui/kit/fields.h"
#include "ui/kit/labels.h"
#include "ui/kit/popups.h"
#include "ui/kit/progress.h"
#include "ui/kit/scroll_area.h"
#include "ui/kit/ui.h"
#include "ui/kit/windows.h"
