#include <filesystem>

#include <gmock/gmock.h>

#include "base/file.h"
#include "cli/cli_test.h"
#include "io/native/model_file.h"
#include "model/core/attributes.h"
#include "model/core/model.h"

namespace qm {
namespace {

using testing::HasSubstr;

struct DesignExample : CliTest {
  Model open(std::string_view name) const {
    const Bytes bytes = read_file_limited(folder / name, 1 << 30).value();
    return load_model_file(bytes).value().model;
  }
};

TEST_F(DesignExample, FourProposalsAreMadeAndOneIsKeptAsTheGarden) {
  std::filesystem::copy("../examples/design.txt", folder.path());
  const Json report = json::parse(cli("run --script design.txt --out proposals.qmo")).value();
  EXPECT_EQ(report["ok"], 18) << report.dump();
  const Model made = open("proposals.qmo");
  const auto four = design_proposals_in(made);
  ASSERT_EQ(four.size(), 4u);
  EXPECT_EQ(four[2].second, "natural");

  const std::string keep = fmt::format(R"(command design_use {{"id": "{}"}})", id_text(four[2].first));
  const Json used = json::parse(cli("run proposals.qmo --script - --out garden.qmo", keep + "\n")).value();
  EXPECT_EQ(used["ok"], 1) << used.dump();
  const Model garden = open("garden.qmo");
  EXPECT_TRUE(design_proposals_in(garden).empty());
  const AttrValue* kept = lookup_attribute(garden.attributes, WholeModel{}, "quillmere.design", "used");
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::get<std::string>(kept->value), "natural");
  // With the earthworks done, the pond is dug into the sloping ground.
  EXPECT_THAT(terrain_gradings_in(garden), testing::Contains("Pond"));

  const Json facts = info("garden.qmo");
  EXPECT_GT(facts["counts"]["instances"].get<int>(), 100) << facts.dump();
  cli("convert garden.qmo garden.glb");
  const Ran read = shell("assimp info garden.glb");
  EXPECT_EQ(read.status, 0) << read.errors;
  EXPECT_THAT(read.output, HasSubstr("Meshes:"));
}

// The garden of the README's pictures keeps its proposal by id, so a change to the ids that the design hands out
// shows here and not only in a picture that no longer matches its text.
TEST_F(DesignExample, TheReadmeGardenKeepsItsCottageProposalAndPrintsItsPlanSheet) {
  std::filesystem::copy("../docs/images/garden.txt", folder.path());
  const Json report = json::parse(cli("run --script garden.txt --out garden.qmo")).value();
  EXPECT_EQ(report["errors"], Json::array()) << report.dump();
  EXPECT_EQ(report["skipped"], 0) << report.dump();

  const Model garden = open("garden.qmo");
  EXPECT_TRUE(design_proposals_in(garden).empty());
  const AttrValue* kept = lookup_attribute(garden.attributes, WholeModel{}, "quillmere.design", "used");
  ASSERT_TRUE(kept);
  EXPECT_EQ(std::get<std::string>(kept->value), "cottage");
  const Ran sheet = shell("pdfinfo garden-plan.pdf");
  EXPECT_EQ(sheet.status, 0) << sheet.errors;
  EXPECT_THAT(sheet.output, HasSubstr("A garden on a slope"));
}

}  // namespace
}  // namespace qm
