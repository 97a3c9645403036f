/*
 * Builds the model's groups and components from the glTF node tree. SceneBuilder walks down from
 * the roots; for a node it makes or reuses a definition, fills it with the node's mesh and
 * children, and places an instance of it in the parent. Nodes of the same shape share a
 * definition, kept in built_ by shape. Levels of nesting are reported upwards as definitions are
 * finished, so a parent can check the limit before it takes an instance.
 */
#include "io/gltf/read_nodes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "io/gltf/container.h"
#include "io/gltf/node_tree.h"
#include "io/gltf/read_mesh.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"

namespace qm {
namespace {

/// A container being filled.
struct Contents {
  Entities entities{};
  /// The most levels of instances that it may hold, and those that it does.
  int max_levels = 0;
  int levels = 0;
};

/// A definition made of a node.
struct Built {
  DefinitionId id;
  int levels = 0;
};

class SceneBuilder {
 public:
  SceneBuilder(GltfDocument& document, const GltfNodeTree& tree)
      : document_(document), model_(document.result.model), tree_(tree), built_(tree.shape_uses.size()) {}

  IoResult<> run() {
    Contents root{.max_levels = kMaxNestingDepth};
    const std::vector<std::uint64_t>& roots = tree_.roots;
    // A single root without a transform of its own would be a needless group around everything, so
    // its contents go straight into the model's root.
    if (roots.size() == 1 && mat4_is_identity(tree_.nodes[roots[0]].transform, kGltfIdentityTolerance)) {
      QM_TRY(import_node_contents(tree_.nodes[roots[0]], root, 0));
    } else {
      for (const std::uint64_t index : roots) QM_TRY(import_node(index, root, 0));
    }
    model_.root = std::move(root.entities);
    return {};
  }

 private:
  IoResult<> import_node_contents(const GltfNode& node, Contents& contents, int depth) {
    // Bounds the recursion itself. The check in place bounds the finished model, including
    // definitions that are reused deeper down and not walked again.
    if (depth > kMaxNestingDepth) return fail(IoError::model(kGltfImport, ModelError::nesting_too_deep()));
    if (node.mesh) QM_TRY(import_gltf_mesh(document_, *node.mesh, contents.entities));
    for (const std::uint64_t child : node.children) QM_TRY(import_node(child, contents, depth + 1));
    return {};
  }

  std::string component_name(const GltfNode& node) const {
    const GltfValue mesh = node.mesh ? document_.root["meshes"].element(*node.mesh) : GltfValue();
    const std::string_view mesh_name = mesh["name"].text().value_or("");
    // A mesh called "root" is treated like one without a name, and the node's name is used
    // instead.
    return clean_import_name(mesh_name.empty() || mesh_name == "root" ? node.name.value_or("") : mesh_name,
                             "Component");
  }

  IoResult<Built> definition_for(const GltfNode& node, int depth) {
    // The first node of a shape to be reached decides the definition's name and builds its
    // contents.
    if (built_[node.shape]) return *built_[node.shape];
    // A shape used on more than one path becomes a component, one used once a group.
    const DefinitionId id =
        QM_TRY(in_file(kGltfImport, tree_.shape_uses[node.shape] > 1
                                        ? add_definition(model_, component_name(node), DefinitionKind::Component)
                                        : add_definition(model_, clean_import_name(node.name.value_or(""), "Group"),
                                                         DefinitionKind::Group)));
    // One level less than for the root, because the instance of this definition takes up a level
    // itself.
    Contents contents{.max_levels = kMaxNestingDepth - 1};
    QM_TRY(import_node_contents(node, contents, depth));
    // The contents are complete only now: the recursion above fills them and may add further
    // definitions to the model.
    model_.definitions.get_mut(id)->entities = std::move(contents.entities);
    return built_[node.shape].emplace(Built{id, contents.levels});
  }

  IoResult<> import_node(std::uint64_t index, Contents& parent, int depth) {
    const GltfNode& node = tree_.nodes[index];
    if (!node.mesh && node.children.empty()) return {};
    const Built built = QM_TRY(definition_for(node, depth));
    // A mesh may yield no faces and children may be skipped, so the definition can turn out empty
    // even though the node was not.
    if (model_.definitions.at(built.id).entities.empty()) return {};
    if (const ModelResult<> placed = place(node, built, parent); !placed) {
      // A reached limit ends the import. Other reasons cost just this node, and the rest of the
      // scene goes on.
      if (placed.error().kind == ModelError::Kind::LimitExceeded) return in_file(kGltfImport, placed);
      document_.warn(fmt::format("node {} skipped: {}", index, placed.error().message()));
    }
    return {};
  }

  /// The nesting is known here, where `add_instance` would look at the whole model for it.
  ModelResult<> place(const GltfNode& node, const Built& built, Contents& parent) const {
    ComponentInstance instance;
    instance.definition = built.id;
    instance.transform = kGltfFrame.transform_to_model(node.transform);
    if (node.name && *node.name != model_.definitions.at(built.id).name)
      instance.name = clean_import_name(*node.name, "");
    QM_TRY(require_placeable(instance.transform));
    // An instance adds one level to those of its definition. With 3 levels in the definition, a
    // parent that may hold 3 refuses it, and one that may hold 4 takes it and then has at least 4.
    if (built.levels >= parent.max_levels) return fail(ModelError::nesting_too_deep());
    QM_TRY(insert_instance(parent.entities, std::move(instance)));
    parent.levels = std::max(parent.levels, built.levels + 1);
    return {};
  }

  GltfDocument& document_;
  Model& model_;
  const GltfNodeTree& tree_;
  /// For each shape.
  std::vector<std::optional<Built>> built_;
};

}  // namespace

IoResult<> import_gltf_scene(GltfDocument& document) {
  const GltfNodeTree tree = QM_TRY(read_node_tree(document.root));
  return SceneBuilder(document, tree).run();
}

}  // namespace qm
