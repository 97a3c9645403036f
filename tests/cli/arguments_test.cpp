/*
 * Checks how the command line treats its arguments and how it ends: status 0 for asked-for help, 2
 * for arguments it refuses, 1 for work that fails. The two tables of cases run line after line in
 * the fixture's bash and compare standard error as a whole, so any change to the wording of a
 * message shows here. Those runs go through `shell`, because `cli` throws on a status other than
 * 0.
 */
#include <fmt/format.h>

#include "cli_test.h"

namespace qm {
namespace {

using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

using Arguments = CliTest;

TEST_F(Arguments, VersionAndHelpGoToStandardOutput) {
  // The stray `extra` does not stop `--version`. The pattern must match the whole output, so the
  // line break inside the raw string stands for the one that ends the line.
  EXPECT_THAT(cli("--version extra"), MatchesRegex(R"(quillmere-cli [0-9.]+ \([0-9a-f]{40}\)
)"));
  // Kept for the run without a command below, which must print this same text, but to standard
  // error and ahead of its message.
  const std::string usage = cli("--help");
  for (const std::string name :
       {"commands", "info", "convert", "export", "render", "animation", "run", "sample", "mcp"}) {
    // The line break and indent tie the name to the start of a usage line, so a mention elsewhere
    // in the text does not count.
    EXPECT_THAT(usage, HasSubstr("\n  quillmere-cli " + name));
    EXPECT_THAT(cli(name + " -h"), StartsWith("quillmere-cli " + name));
  }
  EXPECT_THAT(cli("convert -h"),
              HasSubstr("Read any importable format (.qmo, .dae, .obj, .stl, .glb, .gltf, .skp, .3ds, "
                        ".dxf, .kmz) and write any\n"));

  const Ran bare = shell("cli");
  EXPECT_EQ(bare.status, 2);
  EXPECT_EQ(bare.errors, usage + "quillmere-cli: missing command\n(run `quillmere-cli --help` for usage)\n");
}

// In the first table `arguments` follows the word `cli`; in the second it holds a whole line of
// bash.
struct Refused {
  std::string_view arguments, message;
};

TEST_F(Arguments, WrongOnesEndWithStatus2BeforeAnyFileIsRead) {
  // None of the files named here exist, so a command that opened one before checking its arguments
  // would give another message. The cases also settle what counts as a value: `--unit --json`
  // leaves the unit without one, while a lone `-` and `-5` are taken as values and then refused as
  // such.
  for (const auto& [arguments, message] : std::initializer_list<Refused>{
           {"INFO", "unknown command `INFO`"},
           {"commands x", "commands takes no arguments"},
           {"info a b", "info needs exactly one FILE"},
           {"info a --help --unit --json", "info: --unit needs a value"},
           {"info a --unit m --unit m", "info: --unit given twice"},
           {"info a --unit=mm", "info: unknown option --unit=mm"},
           {"info a --json --json --unit -", "info: unknown unit `-` (mm, cm, m, in, ft)"},
           {"convert a", "convert needs IN and OUT"},
           {"sample a", "sample takes no positional arguments (use --out FILE)"},
           {"sample --big 501", "--big must be a whole number 1…500, got `501`"},
           {"export a b.jpg", "export writes PNG images; use convert for model formats (b.jpg)"},
           {"export a b.png --height -5", "export: --height must be a whole number 1…4096, got `-5`"},
           {"export a b.png --view up", "export: unknown view `up` (top, bottom, front, back, left, right, iso)"},
           {"run", "run needs --script SCRIPT"},
           {"run a --sample --script s", "run takes one FILE or --sample"},
           {"run --script s --export a.jpg", "--export writes a PNG image (a.jpg); use --out for model formats"},
           {"animation a b.gif", "animation writes PNG frames; OUT must end in .png (b.gif)"},
           {"animation a b.png --fps nan", "animation: --fps must be a number 1…120, got `nan`"},
           {"animation a b.png --max-frames 0", "animation: --max-frames must be a whole number 1…20000, got `0`"},
           {"mcp --connect --root .", "mcp: --connect needs HOST:PORT"},
           {"mcp x", "mcp takes no positional arguments"},
       }) {
    const Ran ran = shell(fmt::format("cli {}", arguments));
    EXPECT_EQ(ran.status, 2) << arguments;
    EXPECT_EQ(ran.errors, fmt::format("quillmere-cli: {}\n(run `quillmere-cli --help` for usage)\n", message));
    EXPECT_EQ(ran.output, "");
  }
}

TEST_F(Arguments, FailedWorkEndsWithStatus1AndItsReason) {
  // Writing a file inside `folder.qmo` makes that name a directory. The byte 0xB0 standing alone
  // is not valid UTF-8, and the empty script leaves a model without scenes for the animation case.
  folder.write("folder.qmo/x", "");
  folder.write("latin1.txt", "vcb 90\xb0");
  cli("run --script - --out empty.qmo");
  // The big inputs lie just past or well past their limits: 67108865 is one byte over 67108864,
  // and 2G is twice 1073741824, made by `truncate` without writing the data. Should `head` die of
  // a closed pipe, `pipefail` still reports the status of `cli`, the rightmost command that
  // failed.
  for (const auto& [line, message] : std::initializer_list<Refused>{
           {"cli info a.XYZ", "a.XYZ: cannot open .xyz files"},
           {"cli info a.qmo", "a.qmo: No such file or directory (os error 2)"},
           {"cli info folder.qmo", "folder.qmo: not a file"},
           {"truncate -s 2G big.stl; cli info big.stl", "big.stl: larger than 1073741824 bytes"},
           {"cli convert empty.qmo no/a.qmo", "no/a.qmo: No such file or directory (os error 2)"},
           {"cli animation empty.qmo a.png", "there are no scenes in the animation (add a scene first)"},
           {"cli run --script latin1.txt", "latin1.txt: the script is not UTF-8 text"},
           {"head -c 67108865 /dev/zero | cli run --script -", "stdin: larger than 67108864 bytes"},
           {"cli mcp --root latin1.txt", "--root latin1.txt: not a directory"},
           {"cli mcp --connect host",
            "cannot connect to host: invalid socket address (is `quillmere --control PORT` running?)"},
           {"cli commands > /dev/full", "can't write to stdout: No space left on device (os error 28)"},
       }) {
    const Ran ran = shell(line);
    EXPECT_EQ(ran.status, 1) << line;
    EXPECT_EQ(ran.errors, fmt::format("quillmere-cli: {}\n", message));
  }
}

TEST_F(Arguments, AReaderThatHasGoneIsNoFailure) {
  for (const char* subcommand : {"commands", "mcp"}) {
    // Descriptor 3 is a pipe whose reader, `:`, ends at once. Without the `wait` the output could
    // still fit into the pipe before the reader is gone, and the test would pass without meeting a
    // broken pipe. The ping gives `mcp` a reply to write; `commands` has no need of it.
    const Ran ran =
        shell(fmt::format("exec 3> >(:); wait $!; cli {} >&3", subcommand), R"({"id": 1, "method": "ping"})");
    EXPECT_EQ(ran.status, 0) << ran.errors;
  }
}

}  // namespace
}  // namespace qm
