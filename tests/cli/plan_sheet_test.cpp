/*
 * Builds a garden through a long run of tool calls, then checks the answers, the printed PDF
 * sheets and the exported quantities. garden_steps supplies the edits, the test puts queries after
 * each one, and the results are found again by index arithmetic, so the order of the calls is part
 * of every check. After the export the steps are undone one at a time, and each model summary must
 * equal the one taken before that step. The refused calls come last and count on the emptied
 * model. The files land in the fixture's folder, where outside PDF tools and Python scripts read
 * them.
 */
#include <filesystem>
#include <fstream>

#include "cli/cli_test.h"
#include "image/encode.h"

namespace qm {
namespace {

using testing::HasSubstr;

// Wraps a command id as a call of the `execute` tool. Params that are left out go along as an
// empty object rather than null. The test calls `save` and `undo` as tools of their own, without
// this wrapper.
CliTest::ToolCall command(std::string_view id, Json params = Json::object()) {
  return {"execute", {{"command", id}, {"params", std::move(params)}}};
}

/// A checked pattern of pale squares, 400 by 300 pixels.
Bytes plan_png() {
  // garden_steps imports this picture with pixels 0 to 400 along x set to 40 m, so 10 pixels make
  // a metre and it covers 40 by 30 m. Placed at (-2 m, -2 m), it reaches 2 m past the 36 by 26 m
  // plot on every side. A change of size here needs new points or a new distance there.
  RgbaImage image{.width = 400, .height = 300, .pixels = Bytes(400 * 300 * 4, 255)};
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      // Squares are 20 pixels wide: x = 19, y = 0 gives 0 and grey 215, while x = 20, y = 0 gives
      // 1 and grey 235. Both are far lighter than the red and the zone colours looked for in the
      // printed sheet, so the pattern itself can't pass for an outline.
      const std::uint8_t grey = (x / 20 + y / 20) % 2 == 0 ? 215 : 235;
      // Rows are packed without padding, four bytes to a pixel. The product is taken in size_t.
      // Blue and alpha keep the 255 of the fill, which leaves the pattern opaque and slightly
      // blue.
      std::uint8_t* pixel = &image.pixels[(std::size_t{y} * image.width + x) * 4];
      pixel[0] = pixel[1] = grey;
    }
  }
  return encode_image_png(image).value();
}

// Adds file writing and Python checks to the common fixture. Both work in the same temporary
// folder, so scripts can open what the commands wrote by its bare name.
struct PlanSheet : CliTest {
  void write(const std::string& name, ByteView bytes) const {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and a tool call that follows can read it whole. Binary mode keeps the PNG bytes as they are.
    std::ofstream(folder.path() + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  /// Runs a Python check in the folder, which must pass.
  void check(std::string_view python) const {
    // The quotes around END stop the shell from expanding `$` or backslashes, so Python gets the
    // text exactly as written. A script must not hold a line that is just END, since that would
    // close it early. A failed assert ends Python with a nonzero status, and its traceback is
    // shown with the failure.
    const Ran ran = shell(std::string("python3 - <<'END'\n").append(python).append("\nEND"));
    EXPECT_EQ(ran.status, 0) << ran.errors << ran.output;
  }
};

/// The garden's steps in their order, each an undo step of its own.
std::vector<CliTest::ToolCall> garden_steps() {
  // Ids such as f9 and f21 are written out and name what earlier steps made, so a geometry step
  // added or moved ahead of them can make them wrong. The coordinates are tied to the pixel checks
  // too: the plot's middle, (18 m, 13 m), is expected in the middle of the map, and at 1:200 a
  // metre is 5 mm on paper, which puts the south side 13 × 5 = 65 mm below it.
  return {
      command("add_location", {{"latitude", 51}, {"longitude", 4}, {"north_angle", 20}}),
      // The plot, 36 by 26 m, as the site capture would leave it.
      command("line",
              {{"points", {{"0m", "0m", 0}, {"36m", "0m", 0}, {"36m", "26m", 0}, {"0m", "26m", 0}, {"0m", "0m", 0}}}}),
      command("erase", {{"ids", {"f9"}}}),
      command("make_group", {{"ids", {"e3", "e5", "e7", "e8"}}}),
      command("component_options", {{"name", "Plot boundary"}}),
      command("set_attribute", {{"owner", "d1"}, {"dict", "quillmere.site"}, {"key", "area_m2"}, {"value", 936.4}}),
      command("set_attribute", {{"owner", "model"},
                                {"dict", "quillmere.site"},
                                {"key", "credits"},
                                {"value", {"Orthophoto © Digitaal Vlaanderen", "Parcels: GRB, indicative only"}}}),
      command("set_attribute",
              {{"owner", "model"}, {"dict", "quillmere.site"}, {"key", "address"}, {"value", "Dorpstraat 12, Gent"}}),
      command(
          "underlay_import",
          {{"path", "plan.png"}, {"points", {{0, 0}, {400, 0}}}, {"distance", "40m"}, {"origin", {"-2m", "-2m", 0}}}),
      // Ground shaped in the front garden, a house and trees.
      command("sandbox_from_scratch", {{"origin", {"1m", "1m", 0}}, {"size", {"16m", "10m"}}, {"spacing", "1m"}}),
      command("tag_set", {{"tag", "Terrain"}}),
      command("sandbox_smoove", {{"center", {"9m", "6m", 0}}, {"radius", "5m"}, {"height", "0.8m"}}),
      command("rectangle", {{"corner", {"20m", "14m", 0}}, {"size", {"10m", "8m"}}}),
      command("pushpull", {{"face", "f21"}, {"distance", "-6m"}}),
      command("make_group", {{"ids",
                              {"e15", "e17", "e19", "e20", "e23", "e25", "e27", "e29", "e30", "e31", "e32", "e33",
                               "f21", "f34", "f35", "f36", "f37", "f38"}}}),
      command("component_options", {{"name", "House"}}),
      command("place_plant", {{"species", "quercus-robur"}, {"position", {"6m", "20m", 0}}}),
      command("existing_tree", {{"species", "tilia-cordata"}, {"position", {"32m", "6m", 0}}, {"height", "9m"}}),
      // Zones on the shaped ground and on flat ground.
      command("garden_zone", {{"outline", {{"3m", "3m", 0}, {"9m", "3m", 0}, {"9m", "8m", 0}, {"3m", "8m", 0}}},
                              {"kind", "lawn"},
                              {"name", "Front lawn"}}),
      command("garden_zone",
              {{"outline", {{"20m", "10m", 0}, {"30m", "10m", 0}, {"30m", "13.5m", 0}, {"20m", "13.5m", 0}}},
               {"kind", "terrace"}}),
      command("garden_zone", {{"outline", {{"31m", "14m", 0}, {"35m", "14m", 0}, {"35m", "24m", 0}, {"31m", "24m", 0}}},
                              {"kind", "Kitchen garden"},
                              {"name", "Kitchen garden along the southern hedge behind the shed"}}),
      command("garden_zone", {{"outline", {{"2m", "14m", 0}, {"6m", "14m", 0}, {"6m", "18m", 0}, {"2m", "18m", 0}}},
                              {"kind", "play"},
                              {"name", "(a\\b)🌿"}}),
      // Hours of sun measured twice leave one map.
      command("sun_hours", {{"when", "summer"}, {"spacing", "2m"}, {"step", 30}}),
      command("sun_hours", {{"when", "summer"}, {"spacing", "2m"}, {"step", 30}}),
      command("plan_sheet",
              {{"path", "a3.pdf"}, {"title", "Garden “Noord” — l’école – 5 €"}, {"author", "An"}, {"date", "28-12"}}),
      command("plan_sheet", {{"path", "a4.pdf"}, {"paper", "a4"}, {"lang", "nl"}, {"dpi", 100}}),
      command("plan_sheet", {{"path", "fr.pdf"}, {"lang", "fr"}, {"title", std::string(40, 'W') + " étoile"}}),
      // Without the map in sight the sheet has no key.
      command("tag_visibility", {{"tag", "Sun hours"}, {"visible", false}}),
      command("plan_sheet", {{"path", "hidden.pdf"}}),
  };
}

// Sends the whole story in one list of calls and examines the answers afterwards. The checks on
// files therefore see the sheets as they were printed midway, although the model has been emptied
// by then.
TEST_F(PlanSheet, AGardenIsLaidOutPrintedAndTakenBackStepByStep) {
  const Bytes png = plan_png();
  write("plan.png", png);
  // Half the bytes still begin with a valid PNG signature, so the refusal expected below is the
  // PNG reader's own and not one about an unknown format.
  write("cut.png", ByteView(png).first(png.size() / 2));
  const std::vector<ToolCall> steps = garden_steps();
  // These take results 0 and 1. The summary in result 1 is the state that undoing the very first
  // step must bring back.
  std::vector<ToolCall> calls{command("new_garden", {{"units", "m"}}), command("model_info")};
  // Each step adds three calls: the step, a model summary and the checklist. Step i thus answers
  // at 2 + 3i, its summary at 3 + 3i and its checklist at 4 + 3i; step 4, for example, has 14, 15
  // and 16. Another call in this loop would shift every index used below.
  for (const ToolCall& step : steps) {
    calls.push_back(step);
    calls.push_back(command("model_info"));
    calls.push_back(command("garden_setup"));
  }
  // The report and the CSV are made back to back, before any undo, so both describe the same
  // finished garden and can be compared row by row. With `save` they are the three calls that the
  // start of the undo results skips over.
  calls.push_back(command("garden_report"));
  calls.push_back(command("export_garden_report", {{"path", "quantities.csv"}}));
  calls.push_back({"save", {{"path", "garden.qmo"}}});
  // One undo for each step, which holds only while every step, the printing of a sheet included,
  // makes exactly one undo entry. A step that made none or two would put all the later comparisons
  // out of line.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    calls.push_back({"undo"});
    calls.push_back(command("model_info"));
  }
  // Input that is refused, and leaves nothing behind.
  const std::pair<ToolCall, std::string_view> refused[] = {
      {command("plan_sheet", {{"path", "x.pdf"}, {"paper", "letter"}}), R"(`paper`: "letter" is not a3 or a4)"},
      {command("plan_sheet", {{"path", "x.pdf"}, {"lang", "de"}}), "`lang` is en, nl or fr"},
      {command("plan_sheet", {{"path", "x.pdf"}, {"dpi", 600}}), "`dpi` is 72…300"},
      {command("plan_sheet", {{"path", "x.png"}}), "`path` must be a .pdf file"},
      {command("plan_sheet", {{"path", "x.pdf"}}), "the model is empty: nothing to put on a plan"},
      {command("underlay_import", {{"path", "cut.png"}}), "the image can't be read: unreadable image: PNG:"},
  };
  // These go after the undos because the plain plan_sheet call expects the complaint about an
  // empty model. The calls with a bad paper, language, dpi or path expect their own message on
  // that same empty model, so parameters have to be checked first.
  for (const auto& [call, reason] : refused) calls.push_back(call);
  const std::vector<Json> results = call_tools("", calls);
  // Counted from the end of the results, so this holds whatever the number of steps: with six
  // refusals, the first is at size − 6.
  for (std::size_t i = 0; i < std::size(refused); ++i)
    EXPECT_THAT(error_in(results[results.size() - std::size(refused) + i]), HasSubstr(refused[i].second));
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "/x.pdf"));

  // Each step works, and the checklist follows them.
  const auto step_result = [&](std::size_t i, std::size_t part) { return answer_in(results[2 + i * 3 + part]); };
  // Collects checklist ids in the order in which they are first seen done. An id is added once and
  // stays, even if a later step were to clear it, and ids done by the same step keep the
  // checklist's own order.
  std::vector<std::string> done;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Json checklist = step_result(i, 2);
    for (const Json& item : checklist["steps"])
      if (item["done"].get<bool>() && std::ranges::find(done, item["id"].get<std::string>()) == done.end())
        done.push_back(item["id"].get<std::string>());
  }
  EXPECT_EQ(done, (std::vector<std::string>{"location", "boundary", "base_drawing", "ground", "existing", "zones",
                                            "conditions", "plan"}));
  // The first plan_sheet step is the A3 one, found by search so that steps can be added ahead of
  // it. The two steps just before it must stay the two sun_hours calls, because the next
  // comparison reaches them as a3 - 1 and a3 - 2.
  const std::size_t a3 = static_cast<std::size_t>(
      std::ranges::find_if(steps, [](const ToolCall& step) { return step.arguments["command"] == "plan_sheet"; }) -
      steps.begin());
  const Json printed = step_result(a3, 0);
  // Equal entity counts after the first and the second measurement show that the second map
  // replaced the first instead of adding to it.
  EXPECT_EQ(step_result(a3 - 1, 1)["counts"], step_result(a3 - 2, 1)["counts"]);
  // The byte count is copied from the answer itself, so any size passes, while every other value
  // and the exact set of keys are fixed. Four zones matches the four garden_zone steps.
  EXPECT_EQ(printed, json::parse(R"({"bytes": )" + std::to_string(printed["bytes"].get<int>()) +
                                 R"(, "paper": "A3", "path": "a3.pdf", "scale": 200.0, "zones": 4})")
                         .value());

  // Undo takes each step back whole.
  const std::size_t undone = 2 + steps.size() * 3 + 3;
  // Walks the steps backwards: undo 0 takes back the last step, and its summary must equal the one
  // after the step before it. Undo i answers at undone + 2i, with its summary one further on. The
  // last round has no earlier step and falls back on result 1.
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const std::size_t step = steps.size() - 1 - i;
    Json before = step == 0 ? answer_in(results[1]) : step_result(step - 1, 1);
    Json after = answer_in(results[undone + i * 2 + 1]);
    // Whether there are unsaved changes is not part of the model.
    before.erase("dirty");
    after.erase("dirty");
    EXPECT_EQ(after, before) << steps[step].arguments;
  }

  // Other readers of the files.
  const Ran checked = shell("qpdf --check a3.pdf && qpdf --check a4.pdf && qpdf --check fr.pdf");
  // The commands are joined with &&, so the status is zero only if all three sheets pass.
  EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
  const Ran info = shell("pdfinfo a3.pdf; pdfinfo a4.pdf");
  EXPECT_THAT(info.output, HasSubstr("Title:           Garden “Noord” — l’école – 5 €"));
  EXPECT_THAT(info.output, HasSubstr("Page size:       1190.55 x 841.89 pts (A3)"));
  // Sizes are in points, 72 to the inch: the long side of A3 is 420 mm, and 420 / 25.4 × 72 =
  // 1190.55. Both papers lie on their side, and A3 is what a sheet gets when no paper is named.
  EXPECT_THAT(info.output, HasSubstr("Page size:       841.89 x 595.276 pts (A4)"));
  // The map area at 150 and at 100 dpi.
  check(R"py(
import subprocess
for name, size in (("a3.pdf", ("1783", "1636")), ("a4.pdf", ("776", "748"))):
    lines = subprocess.run(["pdfimages", "-list", name], capture_output=True, text=True).stdout.splitlines()[2:]
    assert len(lines) == 1, lines
    fields = lines[0].split()
    assert fields[2] == "image" and (fields[3], fields[4]) == size and fields[8] == "jpeg", fields
)py");
  // Zone areas are those of the outlines seen from above: 6 × 5 = 30, 10 × 3.5 = 35, 4 × 10 = 40
  // and 4 × 4 = 16, in all 121 m². The lawn counts as 30.0 although it lies on raised ground.
  // Parentheses and a backslash have a meaning of their own in PDF strings and must come through
  // unchanged, while the plant emoji is expected as a question mark. Long names and titles are cut
  // with an ellipsis, and Dutch and French use a decimal comma.
  check(R"py(
import subprocess
def text(name):
    return subprocess.run(["pdftotext", name, "-"], capture_output=True, text=True).stdout
en, nl, fr = text("a3.pdf"), text("a4.pdf"), text("fr.pdf")
for line in ("Scale 1:200 (A3)", "Legend", "Plot boundary", "Plot (indicative, land registry)", "936.4 m²",
             "Dorpstraat 12, Gent", "Date: 28-12", "Drawn by: An", "Made with Quillmere", "Sources",
             "Orthophoto © Digitaal Vlaanderen", "Garden “Noord” — l’école – 5 €", "Lawn", "Terrace",
             "Kitchen garden", "Play", "Front lawn", "30.0 m²", "35.0 m²", "40.0 m²", "16.0 m²", "Zones in all",
             "121.0 m²", "(a\\b)?", "Kitchen garden along the sout…", "southern hedge behi…"):
    assert line in en, (line, en)
for line in ("Schaal 1:200 (A4)", "Legende", "Perceelsgrens", "Perceel (indicatief, kadaster)", "936,4 m²",
             "Gemaakt met Quillmere", "Bronnen", "Gazon", "Terras", "Moestuin", "Spelen", "30,0 m²", "Totaal zones",
             "121,0 m²"):
    assert line in nl, (line, nl)
for line in ("Échelle 1:200 (A3)", "Légende", "Parcelle (indicative, cadastre)", "936,4 m²", "Réalisé avec Quillmere",
             "Pelouse", "Terrasse", "Potager", "Jeux", "Total des zones"):
    assert line in fr, (line, fr)
assert "WWWWWWWWWWWW…" in fr and "étoile" not in fr, fr
import re
assert "Hours of sun a day (21 June)" in en and re.search(r"\d+\.\d h", en), en
assert "Uren zon per dag (21 juni)" in nl and re.search(r"\d+,\d u", nl), nl
assert "Heures de soleil par jour (21 juin)" in fr, fr
hidden = text("hidden.pdf")
assert "Hours of sun" not in hidden and "Front lawn" in hidden, hidden
)py");
  // Left edges where the sheet puts them: the side panel starts 318 mm from the page's left.
  check(R"py(
import re, subprocess
out = subprocess.run(["pdftotext", "-bbox", "a3.pdf", "-"], capture_output=True, text=True).stdout
words = [(float(a), float(c), w) for a, c, w in re.findall(r'<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', out)]
def left(word):
    return [x for x, _, w in words if w == word]
pt = 72 / 25.4
for word, mm in (("Legend", 318), ("Areas", 318), ("Sources", 318), ("Scale", 340)):
    assert any(abs(x - mm * pt) < 0.05 for x in left(word)), (word, left(word), mm * pt)
assert any(abs(x - 321 * pt) < 0.05 for x in left("Garden")), left("Garden")
assert any(abs(x - 328 * pt) < 0.05 for x in left("Plot")), left("Plot")
# The regular rows of the area table end together; the bold total is measured on another face.
rows = re.findall(r'<word xMin="[\d.]+" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>', out)
total = [float(y) for y, _, w in rows if w == "all"]
ends = [float(x) for y, x, w in rows if w == "m²" and float(x) > 1100 and all(abs(float(y) - t) > 1 for t in total)]
assert len(ends) == 5 and max(ends) - min(ends) < 0.2, ends
)py");
  // The plot boundary in red dashes along its south side, 65 mm below the middle of the map at 1:200.
  check(R"py(
import subprocess
subprocess.run(["pdftoppm", "-r", "150", "-singlefile", "a3.pdf", "a3"], check=True)
kind, size, depth, pixels = open("a3.ppm", "rb").read().split(b"\n", 3)
width = int(size.split()[0])
def at(x_mm, y_mm):
    x, y = round(x_mm / 25.4 * 150), round((297 - y_mm) / 25.4 * 150)
    i = (y * width + x) * 3
    return tuple(pixels[i:i + 3])
south = 10 + 138.5 - 13 / 0.2
samples = [at(71 + i * 0.2, south) for i in range(900)]
red = [p for p in samples if abs(p[0] - 209) < 30 and p[1] < 80 and p[2] < 80]
assert len(red) > 0.5 * len(samples), (len(red), samples[:20])
def near(p, colour):
    return all(abs(a - b) < 30 for a, b in zip(p, colour))
# Each zone's outline in the darker colour of its kind, along its south side.
for (x0, x1, y), colour in (((3, 9, 3), (84, 120, 54)), ((20, 30, 10), (130, 98, 64)), ((31, 35, 14), (134, 120, 36)),
                            ((2, 6, 14), (139, 67, 84))):
    y_mm = 10 + 138.5 + (y - 13) / 0.2
    xs = [10 + 151 + (x0 - 18) / 0.2 + 2 + i * 0.2 for i in range(int((x1 - x0) / 0.2 * 5) - 20)]
    hits = [x for x in xs if any(near(at(x, y_mm + d / 150 * 25.4), colour) for d in (-1, 0, 1))]
    assert len(hits) > 0.8 * len(xs), (colour, len(hits), len(xs), [at(x, y_mm) for x in xs[:5]])
)py");
  // The quantities as Python's csv module reads them.
  const Json report = answer_in(results[2 + steps.size() * 3]);
  // The temporary stream closes the file here, before the script below opens it.
  std::ofstream(folder.path() + "/report.json") << json::compact(report["rows"]);
  // One row more than the report allows for the header. Texts must match exactly, while quantities
  // may differ by less than 0.001, which leaves room for rounding in the CSV.
  check(R"py(
import csv, json
rows = list(csv.reader(open("quantities.csv", newline="", encoding="utf-8")))
assert rows[0] == ["category", "item", "measure", "quantity", "unit"], rows[0]
assert all(len(row) == 5 for row in rows), rows
report = json.load(open("report.json"))
assert len(rows) == len(report) + 1, (rows, report)
for row, expected in zip(rows[1:], report):
    assert row[0:3] == [expected["category"], expected["item"], expected["measure"]] and row[4] == expected["unit"], row
    assert abs(float(row[3]) - expected["quantity"]) < 0.001, (row, expected)
)py");
}

}  // namespace
}  // namespace qm
