/*
 * Declares the gallery together with the state its widgets show and change, which has to outlive a
 * frame because draw builds the widgets anew each time.
 */
#pragma once

#include <string>

#include "ui/kit/kit.h"

namespace qm::ui {

/// Every widget of the kit in use, laid out as the program's window is.
class Gallery {
 public:
  void draw(kit::Ui& ui);

 private:
  void draw_menus(kit::Ui& ui);
  void draw_tray(kit::Ui& ui);
  void draw_form(kit::Ui& ui);
  void draw_cards(kit::Ui& ui);
  void draw_list(kit::Ui& ui);
  void draw_centre(kit::Ui& ui);
  void draw_windows(kit::Context& context);

  std::string name_ = "Terrasse côté jardin ##2 100%";
  std::string notes_ = "Oak decking\nΠλατεία · Терраса";
  std::string search_;
  Rgba8 colour_{96, 150, 74};
  double opacity_ = 65;
  double tile_ = 1.25;
  // Index into the tag names in draw_form, so 1 is Planting.
  std::size_t tag_ = 1;
  std::size_t mode_ = 0;
  // Not a multiple of 4, so the list starts with a child row selected.
  std::size_t row_ = 2;
  int units_ = 0;
  bool shadows_ = true;
  bool locked_ = false;
  bool form_open_ = true;
  bool list_open_ = true;
  bool styles_open_ = false;
  bool window_open_ = true;
  bool asking_ = false;
};

}  // namespace qm::ui
