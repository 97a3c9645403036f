#include <filesystem>

#include <gmock/gmock.h>

#include "cli/cli_test.h"
#include "model/core/model.h"

namespace qm {
namespace {

using testing::HasSubstr;

struct DesignExample : CliTest {};

TEST_F(DesignExample, FourProposalsAreMadeAndOneIsKeptAsTheGarden) {
  std::filesystem::copy("../examples/design.txt", folder.path());
  const Json report = json::parse(cli("run --script design.txt --out proposals.qmo")).value();
  EXPECT_EQ(report["ok"], 18) << report.dump();
  keep_natural_proposal();
}

// The garden of the README's pictures keeps its proposal by id, so a change to the ids that the design hands out
// shows here and not only in a picture that no longer matches its text.
TEST_F(DesignExample, TheReadmeGardenKeepsItsCottageProposalAndPrintsItsPlanSheet) {
  std::filesystem::copy("../docs/images/garden.txt", folder.path());
  const Json report = json::parse(cli("run --script garden.txt --out garden.qmo")).value();
  EXPECT_EQ(report["errors"], Json::array()) << report.dump();
  EXPECT_EQ(report["skipped"], 0) << report.dump();

  expect_kept_proposal(open("garden.qmo"), "cottage");
  const Ran sheet = shell("pdfinfo garden-plan.pdf");
  EXPECT_EQ(sheet.status, 0) << sheet.errors;
  EXPECT_THAT(sheet.output, HasSubstr("A garden on a slope"));
}

}  // namespace
}  // namespace qm
