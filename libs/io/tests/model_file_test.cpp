/*
 * Checks the Zip container around the document: what saving puts into it, what loading takes out
 * and which archives are refused. Good files come from save_model_file; odd or hostile ones are
 * built entry by entry with zipped, which skips the checks made on saving, and some are then
 * changed byte by byte. error_of reduces a load to one string for comparison. Several tests sit
 * exactly on a limit and one step past it, so they depend on the fixed number of entries that each
 * file holds besides its images.
 */
#include "io/native/model_file.h"

#include <cstdio>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "archive/zip_reader.h"
#include "archive/zip_writer.h"
#include "base/file.h"
#include "base/tests/fixtures/temp_folder.h"
#include "base/text.h"
#include "base/version.h"
#include "io/native/model_document.h"
#include "io/tests/every_record.h"
#include "json/member_runs.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::StartsWith;

struct Entry {
  std::string name;
  std::string content;
};

// Holds only the two required fields, in another order than the writer uses, so loading cannot
// depend on the order.
const Entry kManifest{"manifest.json", R"({"version":1,"format":"quillmere"})"};

Entry empty_document() { return {"model.json", write_model_document(Model{}).value()}; }

Bytes zipped(const std::vector<Entry>& entries) {
  std::vector<NewZipEntry> packed;
  for (const auto& [name, content] : entries) {
    packed.push_back({name, bytes_of(content)});
    // Empty content is stored without deflated data, which lets a test add an empty image or a
    // bare folder name.
    if (!content.empty()) packed.back().deflated = deflate_bytes(bytes_of(content));
  }
  return write_zip(packed).value();
}

std::string error_of(ByteView file) {
  const auto loaded = load_model_file(file);
  return loaded ? "no error" : loaded.error().message();
}

// The names keep the order of the archive, so ElementsAre checks the order as well as the set.
std::vector<std::string> entry_names(ByteView file) {
  const ZipReader zip = ZipReader::open(file).value();
  std::vector<std::string> names;
  for (const ZipEntry& entry : zip.entries()) names.push_back(entry.name);
  return names;
}

Model every_record_model() {
  Model model = read_model_document(every_record_document()).value();
  // These are the seven images that the document refers to; with one left out, loading would list
  // it as missing. Each image holds its own name as its bytes, so mixing two up would show.
  for (const char* name : {"brick.png", "glow.png", "normal.png", "photo.jpg", "rough.png", "shade.png", "sky.hdr"}) {
    model.texture_images.insert(name, to_bytes(name));
  }
  return model;
}

TEST(ModelFile, NothingIsLostAndSavingAgainGivesTheSameBytes) {
  const Model model = every_record_model();
  const Bytes file = save_model_file(model, {.thumbnail = to_bytes("picture")}).value();
  const LoadedModelFile loaded = load_model_file(file).value();
  EXPECT_TRUE(loaded.model == model);
  EXPECT_EQ(loaded.assets.thumbnail, to_bytes("picture"));
  EXPECT_THAT(loaded.missing_textures, ElementsAre());
  // Equal bytes mean that saving may not store anything that varies, such as the time or an
  // unstable order of entries.
  EXPECT_TRUE(save_model_file(loaded.model, loaded.assets) == file);
}

TEST(ModelFile, AnotherProgramUnpacksIt) {
  const TempFolder folder;
  const std::string path = folder.write("garden.qmo", text_of(save_model_file(every_record_model()).value()));
  // The first command tests each entry and its checksum; only if it succeeds does the second print
  // the manifest. The test needs unzip on the path.
  FILE* unzip = popen(fmt::format("unzip -tqq '{0}' && unzip -p '{0}' manifest.json", path).c_str(), "r");
  // The output is read to its end before pclose, which waits for the command: a command blocked on
  // a full pipe would never finish.
  const auto printed = read_descriptor_limited(fileno(unzip), "unzip", 1 << 20);
  EXPECT_EQ(pclose(unzip), 0);
  EXPECT_EQ(text_of(printed.value()),
            fmt::format("{{\n  \"format\": \"quillmere\",\n  \"version\": 1,\n  \"app\": \"Quillmere {}\"\n}}",
                        app_version()));
}

TEST(ModelFile, AFileOfTheFormerProductPackedByAnotherProgramIsRead) {
  // The path is relative, so the test has to run from the folder that holds fuzz.
  const Bytes file = read_file_limited("fuzz/model_file/former_product.hdn", kMaxModelFileBytes).value();
  const LoadedModelFile loaded = load_model_file(file).value();
  EXPECT_EQ(loaded.manifest, (Manifest{"hexdune", 1, ""}));
  EXPECT_EQ(loaded.model.materials.materials.at(MaterialId{1}).texture, (Texture{"brick.png", 36, 18}));
  EXPECT_EQ(text_of(*loaded.model.texture_images.at("brick.png")), "brick");
}

TEST(ModelFile, HoldsEveryImageOfTheModelAndTheStandInsThatItUses) {
  Model model = read_model_document(every_record_document()).value();
  model.texture_images.insert("unused.png", to_bytes("kept"));
  model.texture_images.insert("brick.png", to_bytes("own"));
  ModelFileAssets assets{.thumbnail = Bytes{1}};
  // brick.png is also in the model, whose own bytes win. sky.hdr comes only from the assets but
  // the document uses it, so it is written; other.png is used by nothing and left out. unused.png
  // is written because the model holds it.
  for (const char* name : {"brick.png", "sky.hdr", "other.png"}) assets.textures.insert(name, to_bytes("stand-in"));

  const Bytes file = save_model_file(model, assets).value();
  EXPECT_THAT(entry_names(file), ElementsAre("manifest.json", "model.json", "thumbnail.png", "textures/brick.png",
                                             "textures/sky.hdr", "textures/unused.png"));
  EXPECT_EQ(text_of(*load_model_file(file).value().model.texture_images.at("brick.png")), "own");
}

TEST(ModelFile, ImagesThatAreAbsentUnsafeOrRefusedAreListedAsMissing) {
  // Only glow.png and sub/b.png are taken, hence two images. brick.png is empty, the path of
  // normal.png climbs out of its folder and sky.hdr lies outside textures/, so these three count
  // as missing along with the three that have no entry at all.
  const LoadedModelFile loaded = load_model_file(zipped({kManifest,
                                                         {"model.json", every_record_document()},
                                                         {"textures/brick.png", ""},
                                                         {"textures/glow.png", "a"},
                                                         {"textures/sub/b.png", "a"},
                                                         {"textures/../normal.png", "a"},
                                                         {"textures/", ""},
                                                         {"sky.hdr", "a"}}))
                                     .value();
  EXPECT_THAT(loaded.missing_textures,
              ElementsAre("brick.png", "normal.png", "photo.jpg", "rough.png", "shade.png", "sky.hdr"));
  EXPECT_EQ(loaded.model.texture_images.size(), 2U);
  EXPECT_TRUE(loaded.model.texture_images.contains("sub/b.png"));
  EXPECT_EQ(loaded.assets.thumbnail, std::nullopt);
}

TEST(ModelFile, TheManifestDecidesWhatIsRead) {
  // An array gives the fields by position, format first. The format name is compared with case,
  // and 1 is the only version accepted. Column 22 is the closing brace, where the missing field is
  // noticed.
  const std::pair<const char*, const char*> cases[]{
      {R"(["hexdune", 1])", "no error"},
      {R"({"format":"Quillmere","version":1})", ".qmo manifest: format is Quillmere, expected quillmere"},
      {R"({"format":"quillmere"})",
       ".qmo manifest: not a Quillmere manifest: missing field `version` at line 1 column 22"},
      {R"({"format":"quillmere","version":0})", ".qmo manifest: version 0 is not valid"},
      {R"({"format":"quillmere","version":2})",
       ".qmo version 2 is newer than this Quillmere supports (up to 1); please update Quillmere"},
  };
  for (const auto& [manifest, message] : cases) {
    EXPECT_EQ(error_of(zipped({{"manifest.json", manifest}, empty_document()})), message);
  }
  EXPECT_EQ(error_of(zipped({empty_document()})), ".qmo manifest: manifest.json is missing");
  EXPECT_EQ(error_of(zipped({kManifest})), ".qmo: model.json is missing");
}

TEST(ModelFile, ForgedArchivesAreRefusedBeforeAnythingIsUnpacked) {
  EXPECT_THAT(error_of(bytes_of("not an archive")), StartsWith(".qmo container: invalid Zip archive: "));

  const Bytes twins = zipped({kManifest, empty_document(), {"modem.json", "{}"}});
  // Both names have ten bytes, so replacing one with the other in the packed file keeps all
  // offsets and sizes valid. The name stands in the entry's own header and in the central
  // directory, and both are changed.
  EXPECT_EQ(error_of(bytes_of(replace_all(text_of(twins), "modem.json", "model.json"))),
            ".qmo container: duplicate entry model.json");

  const auto with_zeros = [](std::size_t size) {
    return zipped({kManifest, empty_document(), {"a\"b", std::string(size, '\0')}});
  };
  // The ratio is nearly the same in both files, so the size decides: up to 1,048,576 bytes it is
  // not held against an entry. The quote in the name shows that messages escape it.
  EXPECT_EQ(error_of(with_zeros(1 << 20)), "no error");
  EXPECT_THAT(error_of(with_zeros((1 << 20) + 1)),
              StartsWith(R"(.qmo container: entry "a\"b" has a suspicious compression ratio ()"));

  Bytes boastful = zipped({kManifest, empty_document()});
  // 0x40 in the highest of four bytes adds 0x40000000, or 1,073,741,824, to the stated size. That
  // is the limit itself, and the real sizes of the entries take the total past it.
  boastful[text_of(boastful).rfind("PK\1\2") + 27] = 0x40;  // The highest byte of the last entry's size.
  EXPECT_EQ(error_of(boastful), ".qmo: uncompressed size exceeds the limit of 1073741824");

  // The loop below ends at 10,001 entries, one more than allowed. Their content is empty, so no
  // other limit is reached first.
  std::vector<Entry> crowd{kManifest, empty_document()};
  while (crowd.size() <= 10'000) crowd.push_back({std::to_string(crowd.size())});
  EXPECT_EQ(error_of(zipped(crowd)), ".qmo: number of entries exceeds the limit of 10000");
}

TEST(ModelFile, ALongDocumentIsOpenedWholeWhileItsTextIsGivenBack) {
  Model model = every_record_model();
  add_face_grid(model.root, 160, 100);
  const Bytes file = save_model_file(model).value();
  // Beyond two rounds the reader gives text back while it still reads, so this size is what makes
  // the test reach that path.
  ASSERT_GT(write_model_document(model).value().size(), 2 * json::kRunsAtOnce * json::kRunBytes);
  const LoadedModelFile loaded = load_model_file(file).value();
  EXPECT_TRUE(loaded.model == model);
  EXPECT_TRUE(save_model_file(loaded.model, loaded.assets) == file);
}

TEST(ModelFile, AModelThatPacksLikeABombIsStillOpened) {
  Model model;
  // At 14 characters for each [0.0,0.0,0.0], the positions make about 1.4 million bytes of
  // repeating text, more than the size at which an entry of zeros is refused above.
  model.ground = Ground{.positions = std::vector<Vec3>(100'000)};
  EXPECT_TRUE(load_model_file(save_model_file(model).value()).value().model == model);
}

TEST(ModelFile, WhatCouldNotBeOpenedIsNotSaved) {
  const auto save_error = [](int count, std::string_view prefix, const ImageBytes& image) {
    Model model;
    for (int i = 0; i < count; ++i) model.texture_images.insert(fmt::format("{}{}", prefix, i), image);
    const auto file = save_model_file(model);
    // A file that was saved is loaded again, so "no error" means that both directions accept it.
    return file ? error_of(*file) : file.error().message();
  };
  EXPECT_EQ(save_error(1, "a/../", Bytes{1}), ".qmo textures: invalid texture key a/../0");
  // With the manifest and model.json, 9,998 images make exactly 10,000 entries, and one more image
  // breaks the limit.
  EXPECT_EQ(save_error(9'998, "", Bytes{1}), "no error");
  EXPECT_EQ(save_error(9'999, "", Bytes{1}), ".qmo: number of entries exceeds the limit of 10000");
  // 1,024 images of 1 MiB reach the limit of 1,073,741,824 bytes exactly, and the other two
  // entries take the total over it.
  EXPECT_EQ(save_error(1024, "", Bytes(1 << 20)), ".qmo: uncompressed size exceeds the limit of 1073741824");
}

}  // namespace
}  // namespace qm
