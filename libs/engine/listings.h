#pragma once

#include <span>

#include "geom/vec.h"
#include "json/fwd.h"

// The model's named records as commands report them. Lists are in id order.
namespace qm {

struct Model;
struct Session;

Json materials_to_json(const Model& model);

/// Each tag's id, name, colour and visibility.
Json tags_summary_to_json(const Model& model);

/// The same with its dashes, its folder and whether its folders let it show.
Json tags_to_json(const Model& model);

Json tag_folders_to_json(const Model& model);

/// Each definition with the number of instances that name it.
Json definitions_to_json(const Model& model);

Json section_planes_to_json(const Model& model);

}  // namespace qm
