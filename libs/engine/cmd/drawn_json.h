#pragma once

#include "engine/editing/drawing.h"
#include "engine/results.h"

// The answers of commands that draw.
namespace qm {

/// {"edges", "faces"}.
inline Json lines_json(const Drawn& drawn) { return {{"edges", drawn.edges}, {"faces", drawn.faces}}; }

/// The same with the "face" of a closed outline.
inline Json outline_json(const Drawn& drawn) {
  Json answer = lines_json(drawn);
  answer["face"] = or_null(drawn.face);
  return answer;
}

/// The same with its "curve".
inline Json curve_json(const Drawn& drawn) {
  Json answer = outline_json(drawn);
  answer["curve"] = or_null(drawn.curve);
  return answer;
}

}  // namespace qm
