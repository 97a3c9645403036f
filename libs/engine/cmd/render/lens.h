#pragma once

#include "engine/args.h"
#include "engine/error.h"
#include "json/json.h"
#include "model/view/camera.h"
#include "model/view/rendering.h"

// The lens arguments that the lens and photo commands share.
namespace qm {

/// `lens` with what the arguments give, for a picture taken by `camera`; a `null` argument keeps its value.
EngineResult<Lens> parse_lens_arguments(const Args& args, const Camera& camera, Lens lens);

/// The lens as the commands report it.
Json lens_to_json(const Lens& lens, const Camera& camera);

}  // namespace qm
