/*
 * Runs the garden quantities report and its export to a file. A model with one lawn is reported as
 * rows and as CSV, then written through the session's file output, where the default path is
 * derived from the document's path. The export must leave the model unmodified and be refused when
 * there is no path or no file output.
 */
#include <gtest/gtest.h>

#include "engine/tests/command_expectations.h"
#include "model/tests/fixtures/placing.h"
#include "model/view/units.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::Key;

Model garden_with_lawn() {
  Model model;
  const DefinitionId lawn = put_definition(model);
  // Areas are stored in square inches, so 12.5 m² is converted here and must come back as 12.5 in
  // the report. The definition has no faces, which is why the surface area is reported as 0.000.
  model.definitions.get_mut(lawn)->garden =
      AreaInfo{.area_type = AreaType::Lawn, .plan_area = 12.5 * kSquareInchesPerSquareMeter};
  put_instance(model, Owner::root(), lawn);
  return model;
}

TEST(GardenReportCommands, TheReportGivesRowsAndTheirCsv) {
  TestSession s(garden_with_lawn());
  const Json report = s.run("garden_quantities");
  ASSERT_EQ(report["rows"].size(), 3u);
  EXPECT_EQ(report["rows"][1], json::parse(R"({"category": "lawn", "item": "area", "measure": "plan area",
                                               "quantity": 12.5, "unit": "m2"})")
                                   .value());
  EXPECT_EQ(report["csv"],
            "category,item,measure,quantity,unit\nlawn,area,count,1,pcs\nlawn,area,plan area,12.500,m2\n"
            "lawn,area,surface area,0.000,m2\n");
  // An empty model still yields the header line, so a reader of the CSV finds the columns even
  // without rows.
  EXPECT_EQ(TestSession().run("garden_report")["csv"], "category,item,measure,quantity,unit\n");
}

TEST(GardenReportCommands, TheExportGoesBesideTheModelFileUnlessToldOtherwise) {
  TestSession s(garden_with_lawn());
  expect_refusals(s, {{"export_garden_report", "{}", "`path` is required until the model has been saved"},
                      {"export_garden_report", R"({"path": "   "})", "`path` is not a valid path"},
                      {"export_garden_report", R"({"path": 4})", "`path` must be a string, got 4"}});
  EXPECT_EQ(s.run("export_garden_report", {{"path", " q.csv "}}),
            json::parse(R"({"path": "q.csv", "rows": 3})").value());

  // The last suffix alone is dropped, so "a.b.qmo" keeps "a.b". A name that is nothing but ".qmo"
  // has no suffix to drop and stays whole.
  const std::pair<std::string_view, std::string_view> defaults[] = {{"plans/Villa.qmo", "plans/Villa-quantities.csv"},
                                                                    {"plans/.qmo", "plans/.qmo-quantities.csv"},
                                                                    {"a.b.qmo", "a.b-quantities.csv"}};
  for (const auto& [model_path, report_path] : defaults) {
    s.document_path = std::string(model_path);
    EXPECT_EQ(s.run("export_garden_report")["path"], report_path);
  }
  // The content doesn't depend on where it goes, and writing a report is not an edit of the model.
  EXPECT_EQ(text_of(s.files.at("plans/Villa-quantities.csv")), text_of(s.files.at("q.csv")));
  EXPECT_FALSE(s.modified);

  s.file_output = {};
  EXPECT_EQ(s.error("export_garden_report", {{"path", "x.csv"}}),
            "this session cannot write files (no file output installed)");
}

}  // namespace
}  // namespace qm
