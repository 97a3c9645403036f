// A flight of solid steps, climbing along the green axis: from the origin in an empty model, otherwise on the
// ground just past the red end of what the model holds, so that the steps never cut into it.
//
// Parameters (all optional): steps (a count), rise and going (the height and depth of one step) and width,
// as lengths such as "15cm" or numbers of inches.

fn size_of(params, key, fallback) {
  length(params[key] ?? fallback)
}

fn make_stairs(params) {
  let steps = params.steps ?? 5;
  if type_of(steps) != "i64" || steps < 1 || steps > 100 {
    throw "`steps` must be a whole number from 1 to 100";
  }
  let rise = size_of(params, "rise", "15cm");
  let going = size_of(params, "going", "30cm");
  let width = size_of(params, "width", "1m");
  let start = [0.0, 0.0];
  let bounds = model_info().bounds;
  if bounds != () {
    start = [bounds.max[0] + going, bounds.min[1]];
  }
  for i in 0..steps {
    let drawn = run("rectangle", #{corner: [start[0], start[1] + i * going, 0.0], size: [width, going]});
    run("pushpull", #{face: drawn.face, distance: -(i + 1) * rise});
  }
  print(`${steps} steps, ${format_length(steps * rise)} high`);
  #{steps: steps, height: steps * rise}
}

command(#{
  id: "make_stairs",
  label: "Make Stairs",
  tooltip: "A flight of garden steps: steps, rise, going, width",
  run: Fn("make_stairs"),
  toolbar: true,
});
