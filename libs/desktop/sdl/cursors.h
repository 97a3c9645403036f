#pragma once

#include <map>
#include <memory>

#include <SDL_mouse.h>

#include "desktop/cursor.h"

namespace qm::desktop {

/// The pointer's shapes: the desktop's own where SDL can name them, and small drawings of ours for the rest.
class Cursors {
 public:
  /// Drawings are enlarged by `magnification`.
  void show(Cursor cursor, int magnification);

 private:
  std::map<Cursor, std::shared_ptr<SDL_Cursor>> made_;
  Cursor shown_ = Cursor::Arrow;
};

}  // namespace qm::desktop
