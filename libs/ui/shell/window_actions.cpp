/*
 * Joins the lists named in actions.def into one, including that file twice: first to declare the
 * functions, then to call them.
 */
#include <algorithm>
#include <iterator>

#include "ui/app/ui_commands.h"

namespace qm::ui {

#define QM_UI_ACTIONS(list) UiActions list();
#include "ui/shell/actions.def"
#undef QM_UI_ACTIONS

UiActions window_actions() {
  UiActions actions;
#define QM_UI_ACTIONS(list) std::ranges::move(list(), std::back_inserter(actions));
#include "ui/shell/actions.def"
#undef QM_UI_ACTIONS
  return actions;
}

}  // namespace qm::ui
