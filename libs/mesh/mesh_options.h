#pragma once

#include "color/color.h"

namespace qm {

/// What a mesh shows, and in which colours.
struct MeshOptions {
  bool visible_only = true;          ///< Leave out what is hidden or on a hidden tag.
  bool keep_hidden_edges = false;    ///< Keep edges that are flagged hidden, as ordinary lines.
  bool hidden_geometry = false;      ///< Show what is flagged hidden, marked as such. Hidden tags still hide.
  bool color_by_tag = false;         ///< Faces and lines take the colour of their tag, and faces have no materials.
  bool tag_dashes = false;           ///< Lines take the dash style of their tag.
  Rgba8 front_color{250, 248, 240};  ///< This and the next two stand in where there is no material.
  Rgba8 back_color{150, 162, 186};
  Rgba8 edge_color{24, 26, 30};

  bool operator==(const MeshOptions&) const = default;
};

}  // namespace qm
