#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/bytes.h"
#include "engine/files/animation_frames.h"
#include "io/export_file.h"
#include "model/view/camera.h"
#include "render/draw_options.h"
#include "ui/app/gui_app.h"

// Bringing files into the open model, and writing the model or pictures of it to files. Each import and export reports
// in the status bar.
namespace qm::ui {

/// In pixels, each side from 16 to 8192.
struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

/// The nearest size that an image may have.
ImageSize image_size(double width, double height);

/// That of the viewport, or 1600 by 1000 before it is laid out.
ImageSize view_image_size(const GuiApp& app);

/// What a caller may change of the present view for one picture.
struct PictureView {
  std::optional<DrawMode> mode{};  ///< In place of the window's face style.
  std::optional<Camera> camera{};  ///< In place of the model's.
};

/// The present view, drawn on the CPU.
Result<Bytes> render_window_png(const GuiApp& app, ImageSize size, const PictureView& view = {});

enum class ImportPlacement : std::uint8_t { AtOrigin, ByPointer };

Outcome import_path(GuiApp& app, const std::string& path, ImportPlacement placement);

/// Opens a model file, after the question about unsaved changes; imports any other file for placing.
void on_file_dropped(GuiApp& app, const std::string& path);

/// Takes the parameters of the command "import_model".
Outcome run_import(GuiApp& app, const Json& params);

/// Once the import is placed, or the placing given up, its "click to place it" message goes.
void end_placing_hint(GuiApp& app);

/// Writes the format that the extension names, with `options`; for ".png", the present view at `size`.
Outcome export_document(GuiApp& app, const std::string& path, ImageSize size, ExportOptions options = {});

/// Without `section` it takes the active plane of the open group, or else the first of the model.
Outcome export_section_svg(GuiApp& app, const std::string& path, const std::optional<std::string>& section);

/// Whether any scene takes part in the animation.
bool has_animated_scenes(const Model& model);

/// Writes the frames as numbered PNG files beside `path`.
Outcome export_animation_in_window(GuiApp& app, const std::string& path, const AnimationOptions& options);

}  // namespace qm::ui
