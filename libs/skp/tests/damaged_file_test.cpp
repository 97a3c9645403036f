#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/tests/fixtures/sanitizers.h"
#include "skp/model.h"
#include "skp/tests/fixtures/skp_writer.h"

namespace qm {
namespace {

/// Whether a message is one of the reader's texts, each of which names the format (the import puts ".skp: " before
/// all but the unsupported-format one).
bool is_reader_message(std::string_view message) {
  if (message == "not a .skp file" || message == ".skp files of the newer ZIP form are not supported yet") return true;
  for (const std::string_view head : {"unexpected end of file at byte ", "damaged .skp file at byte ",
                                      "unsupported .skp content at byte ", ".skp file at byte "}) {
    if (message.starts_with(head) && message.size() > head.size()) return true;
  }
  return false;
}

/// Whether every prefix of the file, and the file with any of its first `changed` bytes changed, reads or fails with
/// one of the reader's messages; a crash ends the test.
bool survives_damage(const Bytes& file, std::size_t changed) {
  bool messages_ok = true;
  const auto check = [&](ByteView bytes) {
    const SkpResult<SkpModel> model = skp_read_model(bytes, true);
    if (model) return;
    const std::string message = fmt_skp_error(model.error());
    if (!is_reader_message(message)) {
      if (messages_ok) std::fprintf(stderr, "not a reader message: %s\n", message.c_str());
      messages_ok = false;
    }
  };
  for (std::size_t length = 0; length < file.size(); ++length) check(ByteView(file).first(length));
  Bytes damaged = file;
  for (std::size_t at = 0; at < std::min(changed, file.size()); ++at) {
    for (const std::uint8_t change : {0x01, 0x80, 0xFF}) {
      damaged[at] ^= change;
      check(damaged);
      damaged[at] = file[at];
    }
  }
  return messages_ok;
}

/// Whether `check` holds in a process limited to 2 GiB of address space; a crash or an exception fails it.
/// Under a sanitizer, which reserves more than that, it runs unlimited; the address sanitizer finds overruns itself.
bool holds_within_two_gibibytes(const std::function<bool()>& check) {
  if (under_a_sanitizer()) return check();
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    const rlimit limit{std::uint64_t{2} << 30, std::uint64_t{2} << 30};
    setrlimit(RLIMIT_AS, &limit);
    // The child ends here whatever happens, so that it never goes on with the tests.
    try {
      _exit(check() ? 0 : 1);
    } catch (...) {
      _exit(2);
    }
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return false;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "status %d\n", status);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SkpDamagedFile, EveryPrefixAndChangedByteFailsCleanlyWithinTwoGibibytes) {
  SkpFixtureModel fixture = sample_skp_model();
  fixture.thumbnail.reset();
  const Bytes file = write_skp_file(fixture);
  EXPECT_TRUE(holds_within_two_gibibytes([&] { return survives_damage(file, 3000); }));
}

/// A model whose root lists its contents this often.
SkpFixtureModel root_listing(SkpFixtureContents root, std::size_t listings) {
  SkpFixtureModel m;
  m.root = std::move(root);
  m.root.listings = listings;
  m.tail = false;
  return m;
}

/// A model of `listers` components that each list the edges and instances of another, which holds `held`.
SkpFixtureModel listed_by_components(SkpFixtureContents held, std::size_t listers) {
  SkpFixtureModel m;
  m.definitions = {{.name = "Empty"}, {.name = "Holder", .contents = std::move(held)}};
  SkpFixtureDefinition lister{.name = "Lister"};
  for (std::size_t i = 0; i < m.definitions[1].contents.edges.size(); ++i) {
    lister.contents.listed_edges.push_back({.definition = 1, .index = i});
  }
  for (std::size_t i = 0; i < m.definitions[1].contents.instances.size(); ++i) {
    lister.contents.listed_instances.push_back({.definition = 1, .index = i});
  }
  m.definitions.resize(2 + listers, lister);
  m.tail = false;
  return m;
}

/// Edges of their own curve each.
SkpFixtureContents curved_edges(std::size_t count) {
  SkpFixtureContents c;
  for (std::size_t i = 0; i < count; ++i) {
    c.points.push_back({static_cast<double>(i), 0, 0});
    c.points.push_back({static_cast<double>(i), 1, 0});
    c.curves.push_back({.arc = SkpFixtureArc{}});
    c.edges.push_back({.a = 2 * i, .b = 2 * i + 1, .curve = i});
  }
  return c;
}

/// Edges with ends of their own.
SkpFixtureContents separate_edges(std::size_t count) {
  SkpFixtureContents c;
  for (std::size_t i = 0; i < count; ++i) {
    c.points.push_back({static_cast<double>(i), 0, 0});
    c.points.push_back({static_cast<double>(i), 1, 0});
    c.edges.push_back({.a = 2 * i, .b = 2 * i + 1});
  }
  return c;
}

/// A model whose page list names its one page this often.
SkpFixtureModel page_listed(SkpFixtureScene page, std::size_t listings) {
  SkpFixtureModel m;
  m.scenes = {std::move(page)};
  m.page_list = std::vector<std::size_t>(listings, 0);
  return m;
}

/// Each count just under its own limit: 3,998,000 curved edges listed by 1,999 components, and a root face whose
/// loop of 1,200 corners the face lists 65,536 times.
SkpFixtureModel under_every_limit() {
  SkpFixtureModel m = listed_by_components(curved_edges(2'000), 1'999);
  SkpFixtureFace face;
  for (std::size_t i = 0; i < 1'200; ++i) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(i) / 1'200;
    m.root.points.push_back({std::cos(angle), std::sin(angle), 0});
    face.outer.push_back(i);
  }
  face.outer_repeats = 65'536;
  m.root.faces = {face};
  return m;
}

TEST(SkpDamagedFile, ElementsListedOverAndOverFailBeforeFillingMemory) {
  // Small files that list one element over and over, and the limit of what the assembly places that they meet first.
  const struct {
    std::string_view what;
    SkpFixtureModel (*model)();
    std::string_view error;
  } cases[]{
      {"a scene page of 50 MB named 10,000 times by the page list, its image shared",
       [] { return page_listed({.name = "Big", .image = Bytes(50'000'000, 7)}, 10'000); }, "read"},
      {"a scene page with a name of 4,000,000 characters named 10,000 times by the page list",
       [] { return page_listed({.name = std::string(4'000'000, 's')}, 10'000); },
       "placed scene bytes exceeds the limit of 268435456"},
      {"a text of 4,000,000 characters listed 5,001 times",
       [] { return root_listing({.texts = {{.text = std::string(4'000'000, 'a')}}}, 5'001); },
       "placed text bytes exceeds the limit of 67108864"},
      {"a guide line listed 1,000,001 times",
       [] {
         return root_listing({.guide_lines = {{.direction = {1, 0, 0}}}}, 1'000'001);
       },
       "placed texts, guides and section planes exceeds the limit of 1000000"},
      {"an instance with a name of 4,000,000 characters listed by 2,000 components",
       [] {
         return listed_by_components({.instances = {{.definition = 0, .name = std::string(4'000'000, 'n')}}}, 2'000);
       },
       "placed instance name bytes exceeds the limit of 67108864"},
      {"1,500 instances listed by 1,400 components each",
       [] {
         return listed_by_components({.instances = std::vector<SkpFixtureInstance>(1'500, {.definition = 0})}, 1'400);
       },
       "placed instances exceeds the limit of 2000000"},
      {"4,096 edges of a curve each listed by 977 components",
       [] { return listed_by_components(curved_edges(4'096), 977); }, "placed curves exceeds the limit of 4000000"},
      {"8,192 edges with their own ends listed by 1,300 components",
       [] { return listed_by_components(separate_edges(8'192), 1'300); },
       "placed vertices exceeds the limit of 20000000"},
      {"curves and loop corners each just under their limits", under_every_limit,
       "placed bytes exceeds the limit of 1073741824"},
  };
  for (const auto& c : cases) {
    const Bytes file = write_skp_file(c.model());
    EXPECT_TRUE(holds_within_two_gibibytes([&] {
      const SkpResult<SkpModel> model = skp_read_model(file, true);
      const std::string message = model ? "read" : fmt_skp_error(model.error());
      if (message.ends_with(c.error)) return true;
      std::fprintf(stderr, "%s\n", message.c_str());
      return false;
    })) << c.what;
  }
}

}  // namespace
}  // namespace qm
