/*
 * Checks the import of SKP files by writing a sample model to disk and reading it through the
 * command line and the agent's tools. The fixture creates garden.skp before each test, and the
 * expected counts follow from that sample, so a change to it changes the numbers here.
 */
#include <fmt/format.h>

#include "cli_test.h"
#include "skp/tests/fixtures/skp_writer.h"

namespace qm {
namespace {

using testing::HasSubstr;

struct SkpFiles : CliTest {
  void SetUp() override {
    const Bytes bytes = write_skp_file(sample_skp_model());
    folder.write("garden.skp", std::string(text_of(bytes)));
  }
};

TEST_F(SkpFiles, ConvertReportsWhatItLeftOutAndTheResultOpens) {
  const Ran ran = shell("cli convert garden.skp garden.qmo");
  EXPECT_EQ(ran.status, 0);
  // Warnings go to the error stream and leave the status at 0, so the output holds this one line.
  EXPECT_EQ(ran.output, "wrote garden.qmo\n");
  EXPECT_THAT(ran.errors, HasSubstr("quillmere-cli: warning: 2 dimension(s) not imported (not supported yet)\n"));
  EXPECT_THAT(ran.errors, HasSubstr("quillmere-cli: warning: 1 text(s) inside components not imported"));
  const Json report = info("garden.qmo");
  // The root's three faces and one in each of the three definitions.
  EXPECT_EQ(report["counts"]["faces"], 6);
  // One component and two groups are the three definitions counted above.
  EXPECT_EQ(report["counts"]["components"], 1);
  EXPECT_EQ(report["counts"]["groups"], 2);
  EXPECT_THAT(cli("info garden.skp"), HasSubstr("garden.skp (SKP)"));
  // An SKP file can be read but not written, so this direction fails.
  EXPECT_EQ(shell("cli convert garden.qmo back.skp").status, 1);
}

TEST_F(SkpFiles, AnAgentOpensAndImportsAFile) {
  const Json scenes{{"command", "scenes"}};
  const auto results = call_tools("", {{"open", {{"path", "garden.skp"}}},
                                       {"inspect_model"},
                                       {"execute", scenes},
                                       {"new_model"},
                                       {"import", {{"path", "garden.skp"}}},
                                       {"inspect_model"},
                                       {"execute", scenes}});
  const Json opened = answer_in(results[1]);
  // These counts are the root's own: 3 faces, against 6 when the definitions are included.
  EXPECT_EQ(json::compact(opened["counts"]), R"({"edges":20,"faces":3,"instances":3,"vertices":22})");
  EXPECT_EQ(opened["definitions"].size(), 3u);
  EXPECT_EQ(opened["units"]["length"], "Millimeter");
  EXPECT_THAT(json::compact(answer_in(results[2])), HasSubstr("Front (2)"));
  // An insertion brings one definition that holds the file, and none of its scenes.
  const Json imported = answer_in(results[5]);
  EXPECT_EQ(imported["counts"]["instances"], 1);
  // The file's three definitions and the one that holds them.
  EXPECT_EQ(imported["definitions"].size(), 4u);
  EXPECT_THAT(json::compact(answer_in(results[6])), testing::Not(HasSubstr("Front")));
}

}  // namespace
}  // namespace qm
