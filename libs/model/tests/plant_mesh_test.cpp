#include "model/garden/plant_mesh.h"

#include <algorithm>

#include <gmock/gmock.h>

namespace qm {
namespace {

constexpr PlantMeshStyle kStyle{
    .foliage = MaterialId{1}, .flowers = MaterialId{2}, .bark = MaterialId{3}, .plants = TagId{4}, .symbols = TagId{5}};

PlantAppearance in_leaf(double height = 200, double spread = 120) {
  return {.height = height, .spread = spread, .colour = {10, 20, 30}, .leaves = true};
}

IndexedMesh mesh_of(const PlantRecord& species, const PlantAppearance& look) {
  return build_plant_mesh(species, look, kStyle).value();
}

/// The faces painted with `material`, and the highest point among them.
struct Painted {
  std::size_t faces = 0;
  double top = -kInfinity;
};

Painted painted(const IndexedMesh& mesh, MaterialId material) {
  Painted result;
  for (const IndexedFace& face : mesh.faces) {
    if (face.attrs.front_material != material) continue;
    ++result.faces;
    for (const std::uint32_t i : face.outer) result.top = std::max(result.top, mesh.positions[i].z);
  }
  return result;
}

std::size_t faces_on(const IndexedMesh& mesh, TagId tag) {
  return std::ranges::count_if(mesh.faces, [&](const IndexedFace& f) { return f.attrs.tag == tag; });
}

TEST(PlantMesh, IsTheSameForTheSamePlantAndLook) {
  const PlantRecord& maple = *find_plant("acer-campestre");
  const IndexedMesh a = mesh_of(maple, in_leaf());
  const IndexedMesh b = mesh_of(maple, in_leaf());
  EXPECT_EQ(a.positions, b.positions);
  ASSERT_EQ(a.faces.size(), b.faces.size());
  for (std::size_t i = 0; i < a.faces.size(); ++i) EXPECT_EQ(a.faces[i].attrs, b.faces[i].attrs);

  PlantRecord renamed = maple;
  renamed.id = "acer-other";
  EXPECT_NE(mesh_of(renamed, in_leaf()).positions, a.positions);
  // Every face side is an edge of the face's tag; symbol lines lie on the symbols tag.
  for (const IndexedEdge& edge : a.edges)
    EXPECT_TRUE(edge.attrs.tag == kStyle.plants || edge.attrs.tag == kStyle.symbols);
}

TEST(PlantMesh, ShowsOnlyTheSymbolBeforePlanting) {
  PlantAppearance look = in_leaf();
  look.not_yet_planted = true;
  const IndexedMesh tree = mesh_of(*find_plant("acer-campestre"), look);
  EXPECT_EQ(faces_on(tree, kStyle.plants), 0u);
  ASSERT_EQ(faces_on(tree, kStyle.symbols), 1u);
  EXPECT_EQ(tree.faces[0].outer.size(), 16u);

  const IndexedMesh hedge = mesh_of(*find_plant("fagus-hedge"), look);
  ASSERT_EQ(hedge.faces.size(), 1u);
  EXPECT_EQ(hedge.faces[0].outer.size(), 4u);
  // The two square loops of the hedge symbol, four lines each, besides the square's own sides.
  EXPECT_EQ(hedge.edges.size(), 4u + 8u);
}

TEST(PlantMesh, ShapesFollowTheLook) {
  const PlantRecord& geranium = *find_plant("geranium-rozanne");
  PlantAppearance cut = in_leaf(20, 30);
  cut.died_back = true;
  const IndexedMesh tuft = mesh_of(geranium, cut);
  EXPECT_EQ(painted(tuft, kStyle.foliage).faces, 3u * 7u + 1u);  // the cone of three bands, and the symbol

  // Bare, a tree keeps its trunk and branches and loses its crown.
  const PlantRecord& maple = *find_plant("acer-campestre");
  PlantAppearance bare = in_leaf();
  bare.leaves = false;
  const IndexedMesh winter = mesh_of(maple, bare);
  EXPECT_EQ(painted(winter, kStyle.foliage).faces, 1u);
  EXPECT_EQ(painted(winter, kStyle.bark).faces, 6u * 3u + 6u * 5u);  // the trunk's lathe and six prisms

  // A weeping tree's trunk stops at its crown base.
  const IndexedMesh willow = mesh_of(*find_plant("salix-chrysocoma"), in_leaf(1000, 800));
  EXPECT_NEAR(painted(willow, kStyle.bark).top, 650, 1e-9);
  const IndexedMesh poplar = mesh_of(*find_plant("populus-italica"), in_leaf(1000, 100));
  EXPECT_NEAR(painted(poplar, kStyle.bark).top, 80 + 0.15 * 920, 1e-9);
}

TEST(PlantMesh, FlowersPaintPartOfTheCrown) {
  const PlantRecord& maple = *find_plant("malus-domestica");
  PlantAppearance look = in_leaf();
  const std::size_t crown = painted(mesh_of(maple, look), kStyle.foliage).faces;
  look.flowering = true;
  const IndexedMesh flowering = mesh_of(maple, look);
  const std::size_t flowers = painted(flowering, kStyle.flowers).faces;
  EXPECT_GT(flowers, crown / 5);
  EXPECT_LT(flowers, crown * 3 / 5);
  EXPECT_EQ(painted(flowering, kStyle.flowers).faces + painted(flowering, kStyle.foliage).faces, crown);
}

TEST(PlantMesh, HoldsSizesWithinBounds) {
  const PlantRecord& box = *find_plant("fagus-hedge");
  const IndexedMesh odd = mesh_of(box, in_leaf(std::nan(""), 0));
  EXPECT_NEAR(painted(odd, kStyle.foliage).top, 1, 1e-12);
  double reach = 0;
  for (const Vec3& p : mesh_of(box, in_leaf(100, 20'000)).positions) reach = std::max(reach, p.x);
  EXPECT_EQ(reach, 5000);
}

}  // namespace
}  // namespace qm
