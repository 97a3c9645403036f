// The calls of an extension that edits the model; unknown names are errors here, caught one by one.
let answers = [];
for call in [|| run("rectangle", #{corner: [0.0, 0.0, 0.0], size: [length("1m"), 24.0]}),
             || run("undo"), || selection(), || select([1, 2]), || entities(), || entity(1), || bounds(1),
             || model_info(), || materials(), || tags(), || definitions(), || units(), || format_length(12.5),
             || get_attribute(1, "garden", "kind"), || set_attribute(1, "garden", "kind", "bed"), || attributes(1),
             || on("model_changed", |event| print(event)), || overlay_line([0, 0, 0], [1, 1, 1], "#ff0000"),
             || overlay_point([0, 0, 0]), || overlay_polygon([[0, 0, 0], [1, 0, 0], [1, 1, 0]], [0, 255, 0]),
             || overlay_clear(), || read_text("data/notes.txt"), || write_text("data/out.txt", "text"),
             || to_json(#{a: [1, 2.5, "s", (), true]}), || parse_json("{\"a\": [1, 2.5, null]}"),
             || extension_id(), || app_version(), || commands(), || command("x", "X", Fn("f"))] {
  try { answers.push(call.call()); } catch (e) { answers.push(e.message); }
}
answers
