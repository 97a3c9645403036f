// Files made to exhaust the reader: each must end in its one-line error, within a bounded address space.
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/zip_writer.h"
#include "base/tests/fixtures/sanitizers.h"
#include "io/tests/importing.h"

namespace qm {
namespace {

struct Hostile {
  std::string what;
  std::string path;
  Bytes file;
  /// A text that the one-line error holds; none for a file whose damage is ignored and that imports.
  std::optional<std::string> error;
};

Bytes bytes_from(std::string_view text) { return Bytes(text.begin(), text.end()); }

/// A 3DS chunk whose length field is its true length plus `overstated`.
Bytes chunk(std::uint16_t id, const Bytes& payload, std::uint32_t overstated = 0) {
  Bytes bytes(6);
  const std::uint32_t length = static_cast<std::uint32_t>(6 + payload.size()) + overstated;
  bytes[0] = static_cast<std::uint8_t>(id);
  bytes[1] = static_cast<std::uint8_t>(id >> 8);
  for (int i = 0; i < 4; ++i) bytes[2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

Bytes u16(std::initializer_list<std::uint16_t> values) {
  Bytes bytes;
  for (const std::uint16_t v : values) {
    bytes.push_back(static_cast<std::uint8_t>(v));
    bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return bytes;
}

/// A 3DS file of one object whose mesh holds these chunks.
Bytes three_ds_mesh(const Bytes& mesh) {
  const Bytes object = chunk(0x4000, concat({bytes_from(std::string_view("x\0", 2)), chunk(0x4100, mesh)}));
  return chunk(0x4D4D, chunk(0x3D3D, object));
}

std::vector<Hostile> three_ds_files() {
  Bytes claims;
  for (int i = 0; i < 306; ++i) claims = concat({claims, chunk(0x4120, u16({65535}))});
  const Bytes floats(36, 0);
  return {
      {"faces claimed without their data", "a.3ds", three_ds_mesh(claims),
       "3DS: triangle count exceeds the limit of 20000000"},
      {"vertices counted beyond the data", "a.3ds",
       three_ds_mesh(concat({chunk(0x4110, concat({u16({65535}), floats})), chunk(0x4120, u16({1, 0, 1, 2, 0}))})),
       "3DS: nothing to import"},
      {"a chunk past its parent", "a.3ds",
       three_ds_mesh(
           concat({chunk(0x4110, concat({u16({3}), floats}), 1u << 30), chunk(0x4120, u16({1, 0, 1, 2, 0}))})),
       "3DS: nothing to import"},
  };
}

std::string dxf_drawing(std::string_view entities, std::string_view blocks = "") {
  std::string text;
  if (!blocks.empty()) text += fmt::format("0\nSECTION\n2\nBLOCKS\n{}0\nENDSEC\n", blocks);
  return text + fmt::format("0\nSECTION\n2\nENTITIES\n{}0\nENDSEC\n0\nEOF\n", entities);
}

std::string dxf_insert(int block, int x) {
  return fmt::format("0\nINSERT\n8\n0\n2\nB{}\n10\n{}\n20\n0\n30\n0\n", block, x);
}

std::vector<Hostile> dxf_files() {
  std::string blocks;
  for (int i = 0; i < 40; ++i) {
    blocks += fmt::format("0\nBLOCK\n2\nB{}\n10\n0\n20\n0\n30\n0\n{}{}0\nENDBLK\n", i, dxf_insert(i + 1, 0),
                          dxf_insert(i + 1, 1));
  }
  blocks +=
      "0\nBLOCK\n2\nB40\n10\n0\n20\n0\n30\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n0\n31\n0\n0\nENDBLK\n";
  const std::string many_rows = "0\nINSERT\n8\n0\n2\nB40\n10\n0\n20\n0\n30\n0\n70\n32767\n71\n32767\n";
  return {
      {"a block bomb", "a.dxf", bytes_from(dxf_drawing(dxf_insert(0, 0), blocks)),
       "import: placements exceeds the limit of 1000000"},
      // A polyline's count only announces its vertices: what follows it is read, and what is there imports.
      {"vertices counted beyond the data", "a.dxf",
       bytes_from(dxf_drawing("0\nLWPOLYLINE\n8\n0\n90\n2000000000\n70\n1\n10\n0\n20\n0\n10\n1\n20\n0\n")),
       std::nullopt},
      {"rows and columns of a block", "a.dxf", bytes_from(dxf_drawing(many_rows, blocks)), "DXF: nothing to import"},
  };
}

std::string collada(std::string_view body) {
  return fmt::format("<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">{}</COLLADA>",
                     body);
}

/// A document type of nine entities, each ten of the one before, and of those given after them.
std::string laughs(std::string_view root, std::string_view more = "") {
  std::string text = fmt::format("<!DOCTYPE {} [<!ENTITY a \"aaaaaaaaaa\">", root);
  for (char name = 'b'; name <= 'i'; ++name) {
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += fmt::format("&{};", static_cast<char>(name - 1));
    text += fmt::format("<!ENTITY {} \"{}\">", name, ten);
  }
  return text + std::string(more) + "]>";
}

constexpr std::string_view kOutside = "<!DOCTYPE COLLADA [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>";

/// A triangle whose lists claim `count` items.
std::string claimed_geometry(std::string_view floats, std::string_view accessor, std::string_view triangles) {
  return fmt::format(R"(<library_geometries><geometry id="G"><mesh>
    <source id="P"><float_array id="A" count="{}">1 2 3 2 2 3 1 3 3</float_array>
      <technique_common><accessor source="#A" count="{}" stride="3"><param name="X" type="float"/>
      <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="V"><input semantic="POSITION" source="#P"/></vertices>
    <triangles count="{}"><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry></library_geometries><library_visual_scenes><visual_scene id="S"><node><instance_geometry
    url="#G"/></node></visual_scene></library_visual_scenes>)",
                     floats, accessor, triangles);
}

std::vector<Hostile> collada_files() {
  std::string deep;
  for (int i = 0; i < 257; ++i) deep += "<node>";
  for (int i = 0; i < 257; ++i) deep += "</node>";
  const std::string nodes = doubling_nodes();
  const std::string geometry = R"(<library_geometries><geometry id="G"><mesh>
    <source id="P"><float_array id="A" count="9">1 2 3 2 2 3 1 3 3</float_array>
      <technique_common><accessor source="#A" count="3" stride="3"><param name="X" type="float"/>
      <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="V"><input semantic="POSITION" source="#P"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#V" offset="0"/><p>0 1 2</p></triangles>
    </mesh></geometry></library_geometries>)";
  const std::string bomb = collada(geometry + "<library_nodes>" + nodes +
                                   "</library_nodes><library_visual_scenes><visual_scene id=\"S\"><node><instance_node "
                                   "url=\"#n0\"/></node></visual_scene></library_visual_scenes>");
  return {
      {"billion laughs", "a.dae", bytes_from(laughs("COLLADA") + collada("<asset><title>&i;</title></asset>")),
       "COLLADA: XML error at byte 492: unknown entity &i;"},
      {"an external entity", "a.dae", bytes_from(std::string(kOutside) + collada("<asset><title>&x;</title></asset>")),
       "COLLADA: XML error at byte 155: unknown entity &x;"},
      {"257 levels", "a.dae", bytes_from(collada("<library_nodes>" + deep + "</library_nodes>")),
       ": element nesting deeper than 256"},
      {"a node bomb", "a.dae", bytes_from(bomb), "import: placements exceeds the limit of 1000000"},
      {"numbers counted beyond the data", "a.dae", bytes_from(collada(claimed_geometry("2000000000", "3", "1"))),
       "/float_array[@id='A']: count mismatch: expected 2000000000, found 9"},
      {"points counted beyond the data", "a.dae", bytes_from(collada(claimed_geometry("9", "2000000000", "1"))),
       "/accessor: count mismatch: expected 6000000000, found 9"},
      {"triangles counted beyond the data", "a.dae", bytes_from(collada(claimed_geometry("9", "3", "2000000000"))),
       ": count mismatch: expected 2000000000, found 1"},
  };
}

Bytes archive(std::vector<std::pair<std::string, std::string>> entries) {
  std::vector<Bytes> contents;
  for (const auto& [name, text] : entries) contents.push_back(bytes_from(text));
  std::vector<NewZipEntry> zip;
  for (std::size_t i = 0; i < entries.size(); ++i)
    zip.push_back({entries[i].first, contents[i], deflate_bytes(contents[i])});
  return write_zip(zip).value();
}

/// `zip` with the packed size of its entry `name` declared in the central directory as `packed`.
Bytes with_packed_size(Bytes zip, std::string_view name, std::uint32_t packed) {
  constexpr std::string_view kCentral = "PK\x01\x02";
  const std::string_view all(reinterpret_cast<const char*>(zip.data()), zip.size());
  for (std::size_t at = all.find(kCentral); at != all.npos; at = all.find(kCentral, at + 1)) {
    const std::size_t name_size = zip[at + 28] | zip[at + 29] << 8;
    if (all.substr(at + 46, name_size) != name) continue;
    for (int i = 0; i < 4; ++i) zip[at + 20 + i] = static_cast<std::uint8_t>(packed >> (8 * i));
  }
  return zip;
}

std::string kml(std::string_view prologue, std::string_view document) {
  return fmt::format(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>{}<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
      "<Document>{}</Document></kml>",
      prologue, document);
}

std::vector<Hostile> kmz_files() {
  std::string deep;
  for (int i = 0; i < 258; ++i) deep += "<Folder>";
  for (int i = 0; i < 258; ++i) deep += "</Folder>";
  const std::string placemark =
      "<Placemark><name>&i;&x;</name><Model><Link><href>m.dae</href></Link></Model></Placemark>";
  const std::string prologue = laughs("kml", "<!ENTITY x SYSTEM \"file:///etc/passwd\">");
  return {
      {"258 levels of KML", "a.kmz", archive({{"doc.kml", kml("", deep)}}),
       "KMZ: KML nesting exceeds the limit of 256"},
      {"a zip bomb", "a.kmz", archive({{"doc.kml", kml("", "")}, {"m.dae", std::string(64 << 20, '\0')}}),
       "KMZ: entry m.dae has a suspicious compression ratio"},
      {"an entry that declares more packed bytes than the archive holds", "a.kmz",
       with_packed_size(archive({{"doc.kml", kml("", "")}, {"m.dae", collada("")}}), "m.dae", 0xffff'fff0),
       "KMZ: nothing to import"},
      {"billion laughs and an external entity in KML", "a.kmz",
       archive({{"doc.kml", kml(prologue, placemark)},
                {"m.dae", std::string(kOutside) + collada("<asset><title>&x;</title></asset>")}}),
       "KMZ: nothing to import"},
  };
}

/// Files within the readers' own limits whose meshes a container cannot hold: the import must refuse them before their
/// faces and segments fill the memory. They take the sanitizer minutes, so only the bounded address space reads them.
std::vector<Hostile> large_files() {
  std::string faces = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  for (int i = 0; i < 16'000'000; ++i) faces += "f 1 2 3\n";
  std::string circles;
  for (int i = 0; i < 800'000; ++i)
    circles += fmt::format("0\nCIRCLE\n8\n0\n10\n{}\n20\n{}\n30\n0\n40\n0.4\n", i % 1000, i / 1000);
  return {
      {"16 million faces", "a.obj", bytes_from(faces), "OBJ: limit exceeded: entities per collection"},
      {"800,000 circles", "a.dxf", bytes_from(dxf_drawing(circles)), "DXF: limit exceeded: entities per collection"},
  };
}

/// What differs from the table, one line each; empty when every file failed as it should.
std::string mismatches(const std::vector<Hostile>& files) {
  std::string report;
  for (const Hostile& hostile : files) {
    const IoResult<ImportResult> imported = import_file(hostile.file, hostile.path);
    const std::string error = failure_text(imported);
    const bool as_expected = hostile.error ? !imported && error.find('\n') == std::string::npos &&
                                                 error.find(*hostile.error) != std::string::npos
                                           : bool(imported);
    if (!as_expected) {
      report += fmt::format("{}: \"{}\", expected \"{}\"\n", hostile.what, error, hostile.error.value_or(""));
    }
  }
  return report;
}

TEST(HostileFiles, EachFailsInItsOneLineWithinFourGibibytes) {
  std::vector<Hostile> files = three_ds_files();
  for (auto* more : {&dxf_files, &collada_files, &kmz_files}) {
    for (Hostile& hostile : more()) files.push_back(std::move(hostile));
  }
  if (under_a_sanitizer()) {
    // A sanitizer reserves more address space than the limit allows; the address sanitizer finds overruns itself.
    EXPECT_EQ(mismatches(files), "");
    return;
  }
  for (Hostile& hostile : large_files()) files.push_back(std::move(hostile));
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    const rlimit limit{std::uint64_t{4} << 30, std::uint64_t{4} << 30};
    setrlimit(RLIMIT_AS, &limit);
    const std::string report = mismatches(files);
    const bool written = write(channel[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
    _exit(written ? 0 : 1);
  }
  close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(n));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(report, "");
}

}  // namespace
}  // namespace qm
