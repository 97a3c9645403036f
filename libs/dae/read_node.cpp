/*
 * Turns a node element into a `DaeNode` tree, then checks how the nodes instance one another.
 * `read_node` goes through the children in order, multiplying each transform into one matrix,
 * resolving references against the id index and calling itself for nested nodes, with `seen_ids`
 * shared by all calls. Instances are stored as target ids and not expanded, so reading doesn't
 * notice a cycle. `check_instance_nodes` looks for cycles afterwards over the whole document, and
 * so belongs before any code that follows the instances.
 */
#include "dae/read_node.h"

#include <array>
#include <cmath>
#include <map>
#include <span>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "base/text.h"
#include "geom/vec.h"

namespace qm {
namespace {

// Params past this count are dropped without an error, counted over all `extra` elements of one
// node.
constexpr std::size_t kMaxExtraParams = 64;
constexpr std::size_t kMaxExtraNameChars = 64;
constexpr std::size_t kMaxExtraValueChars = 4096;
constexpr std::size_t kMaxNodeTreeDepth = 256;
// Counted in links: a chain of 65 nodes, each instancing the next, has 64 links and passes, while
// one of 66 fails.
constexpr std::size_t kMaxInstanceDepth = 64;

/// Row by row.
using Rows = std::array<double, 16>;

Rows multiply(const Rows& a, const Rows& b) {
  Rows product{};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[4 * r + k] * b[4 * k + c];
      product[4 * r + c] = sum;
    }
  }
  return product;
}

constexpr Rows kIdentityRows{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Stops at the first surplus value, so the mismatch reports n + 1 however many follow: 20 numbers
// in a `translate` are reported as 4.
DaeResult<std::vector<double>> fixed_values(const XmlElement& element, std::size_t n, std::string_view context) {
  std::vector<double> values;
  DaeTokens tokens(element.text);
  while (const auto token = tokens.next()) {
    if (values.size() == n) return fail(DaeCountMismatch{std::string(context), n, n + 1});
    const double value = QM_TRY(parse_float(*token, context));
    // Written as a negated `<=` so that NaN, for which the comparison is false, is refused too.
    if (!(std::abs(value) <= kMaxDaeValue)) return fail(DaeNotFinite{std::string(context), "transform value"});
    values.push_back(value);
  }
  if (values.size() < n) return fail(DaeCountMismatch{std::string(context), n, values.size()});
  return values;
}

// Places a viewer at `eye` with its local z axis pointing away from `interest`, so that it looks
// along negative z. With eye (0, 0, 5), interest at the origin and up (0, 1, 0), the axes stay
// unchanged and only z moves by 5.
Rows lookat_matrix(const Vec3& eye, const Vec3& interest, const Vec3& up) {
  Rows translation = kIdentityRows;
  translation[3] = eye.x;
  translation[7] = eye.y;
  translation[11] = eye.z;
  Vec3 back = eye - interest;
  const double back_length = length(back);
  // Without a direction, as when `eye` equals `interest`, only the translation is kept. Testing
  // the square also catches lengths so small that it underflows to zero.
  if (!(back_length * back_length > 0) || !std::isfinite(back_length)) return translation;
  back /= back_length;
  Vec3 right = cross(up, back);
  const double right_length = length(right);
  // An `up` parallel to the view direction gives a zero cross product, hence no sideways axis.
  if (!(right_length * right_length > 0) || !std::isfinite(right_length)) return translation;
  right /= right_length;
  const Vec3 true_up = cross(back, right);
  return {right.x, true_up.x, back.x, eye.x, right.y, true_up.y, back.y, eye.y,
          right.z, true_up.z, back.z, eye.z, 0,       0,         0,      1};
}

DaeResult<Rows> transform_of(const XmlElement& element, std::string_view context) {
  Rows rows = kIdentityRows;
  if (element.name == "translate" || element.name == "scale") {
    const std::vector<double> v = QM_TRY(fixed_values(element, 3, context));
    if (element.name == "translate") {
      rows[3] = v[0];
      rows[7] = v[1];
      rows[11] = v[2];
    } else {
      rows[0] = v[0];
      rows[5] = v[1];
      rows[10] = v[2];
    }
  } else if (element.name == "rotate") {
    const std::vector<double> v = QM_TRY(fixed_values(element, 4, context));
    const double length_squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(length_squared > 0)) return rows;
    const double length = std::sqrt(length_squared);
    const double u = v[0] / length, w = v[2] / length, y = v[1] / length;
    const double angle = to_radians(v[3]);
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Rotation about the unit axis (u, y, w). For axis (0, 0, 1) and 90 degrees, c is 0 and s is
    // 1, so the first row starts 0, -1 and the second 1, 0, which turns x into y.
    rows = {t * u * u + c,
            t * u * y - s * w,
            t * u * w + s * y,
            0,
            t * u * y + s * w,
            t * y * y + c,
            t * y * w - s * u,
            0,
            t * u * w - s * y,
            t * y * w + s * u,
            t * w * w + c,
            0,
            0,
            0,
            0,
            1};
  } else if (element.name == "lookat") {
    const std::vector<double> v = QM_TRY(fixed_values(element, 9, context));
    rows = lookat_matrix({v[0], v[1], v[2]}, {v[3], v[4], v[5]}, {v[6], v[7], v[8]});
  } else if (element.name == "matrix") {
    const std::vector<double> v = QM_TRY(fixed_values(element, 16, context));
    std::ranges::copy(v, rows.begin());
  }
  return rows;
}

// Must name the same elements as `transform_of`, which returns the identity for other names: one
// added only here would be accepted and have no effect.
bool is_transform(std::string_view name) {
  return name == "translate" || name == "scale" || name == "rotate" || name == "lookat" || name == "matrix";
}

std::string first_chars_of(std::string_view text, std::size_t count) { return std::string(first_chars(text, count)); }

}  // namespace

DaeResult<DaeNode> read_node(const DaeIdIndex& ids, const XmlElement& element, std::string_view path,
                             std::set<std::string, std::less<>>& seen_ids) {
  DaeNode node;
  // The id is claimed before the children are read, so a nested node that repeats it gets none.
  if (const std::string* id = find_attribute(element, "id"); id && seen_ids.insert(*id).second) node.id = *id;
  if (const std::string* name = find_attribute(element, "name")) node.name = *name;
  Rows rows = kIdentityRows;
  std::size_t children = 0;
  for (const XmlElement& child : element.children) {
    if (child.name == "node") {
      const std::string child_path = fmt::format("{}/{}[{}]", path, element_label(child), children++);
      node.children.push_back(QM_TRY(read_node(ids, child, child_path, seen_ids)));
      continue;
    }
    const std::string context = child_context(path, child);
    if (is_transform(child.name)) {
      // The new transform goes on the right, so the last one listed acts on a point first. A
      // translate by 5 in x followed by a scale by 2 takes x = 1 to 2 and then to 7.
      rows = multiply(rows, QM_TRY(transform_of(child, context)));
    } else if (child.name == "instance_geometry") {
      const std::string* url = find_attribute(child, "url");
      const XmlElement* geometry = QM_TRY(resolve_reference(ids, url ? *url : "", "geometry", context));
      // Null means that the url isn't a '#' reference; such an instance is skipped, while a '#'
      // reference that doesn't resolve has already failed above.
      if (!geometry) continue;
      // The index finds elements by their id attribute, so the geometry is known to have one.
      DaeInstanceGeometry instance{*find_attribute(*geometry, "id")};
      const XmlElement* bind = find_child(child, "bind_material");
      const XmlElement* technique = bind ? find_child(*bind, "technique_common") : nullptr;
      const std::string binding_context = context + "/bind_material/technique_common/instance_material";
      for (const XmlElement& binding : technique ? std::span(technique->children) : std::span<const XmlElement>()) {
        if (binding.name != "instance_material") continue;
        const std::string* symbol = find_attribute(binding, "symbol");
        const std::string* target = find_attribute(binding, "target");
        const XmlElement* material = QM_TRY(resolve_reference(ids, target ? *target : "", "material", binding_context));
        if (!material) continue;
        instance.bindings.push_back({symbol ? *symbol : "", *find_attribute(*material, "id")});
      }
      node.instance_geometries.push_back(std::move(instance));
    } else if (child.name == "instance_node") {
      const std::string* url = find_attribute(child, "url");
      const XmlElement* target = QM_TRY(resolve_reference(ids, url ? *url : "", "node", context));
      if (!target) continue;
      DaeInstanceNode instance{*find_attribute(*target, "id")};
      if (const std::string* name = find_attribute(child, "name")) instance.name = *name;
      node.instance_nodes.push_back(std::move(instance));
    } else if (child.name == "extra") {
      for (const XmlElement& technique : child.children) {
        const std::string* profile = find_attribute(technique, "profile");
        if (technique.name != "technique" || !profile || *profile != "Quillmere") continue;
        for (const XmlElement& param : technique.children) {
          const std::string* name = find_attribute(param, "name");
          if (param.name != "param" || !name || node.extra_params.size() == kMaxExtraParams) continue;
          node.extra_params.push_back(
              {first_chars_of(*name, kMaxExtraNameChars), first_chars_of(trim(param.text), kMaxExtraValueChars)});
        }
      }
    }
  }
  for (int r = 0; r < 4; ++r) {
    // `rows` is stored by rows and `DaeNode::matrix` by columns: the x translation moves from
    // index 3 to index 12.
    for (int c = 0; c < 4; ++c) node.matrix[4 * c + r] = rows[4 * r + c];
  }
  // The values read were checked one by one, but products of several transforms can still exceed
  // the limit. NaN fails this test as well.
  if (!std::ranges::all_of(node.matrix, [](double v) { return std::abs(v) <= kMaxDaeValue; })) {
    return fail(DaeNotFinite{std::string(path), "matrix entry"});
  }
  return node;
}

namespace {

// Includes the targets of descendants, since instancing a node brings in all below it; a child
// that instances its ancestor thus shows up as a cycle. Stopping at the depth limit can't hide a
// target from an accepted document, because the walk in `check_instance_nodes` reaches the same
// deep node and fails.
void collect_targets(const DaeNode& node, std::vector<std::string>& out, std::size_t depth) {
  if (depth > kMaxNodeTreeDepth) return;
  for (const DaeInstanceNode& instance : node.instance_nodes) out.push_back(instance.node);
  for (const DaeNode& child : node.children) collect_targets(child, out, depth + 1);
}

}  // namespace

DaeResult<> check_instance_nodes(const DaeDocument& document) {
  std::unordered_map<std::string, std::vector<std::string>> edges;
  std::vector<std::string> order;
  std::vector<std::pair<const DaeNode*, std::size_t>> stack;
  for (const DaeNode& node : document.library_nodes) stack.emplace_back(&node, 0);
  for (const DaeNode& node : document.scene_nodes) stack.emplace_back(&node, 0);
  while (!stack.empty()) {
    const auto [node, depth] = stack.back();
    stack.pop_back();
    if (depth > kMaxNodeTreeDepth) return fail(DaeNodeNesting{"node tree", kMaxNodeTreeDepth});
    if (node->id) {
      std::vector<std::string> targets;
      collect_targets(*node, targets, 0);
      edges[*node->id] = std::move(targets);
      order.push_back(*node->id);
    }
    for (const DaeNode& child : node->children) stack.emplace_back(&child, depth + 1);
  }

  // A node without an entry hasn't been reached. `InProgress` means that it is on the current
  // path, so meeting it again closes a cycle; meeting a `Finished` one is ordinary sharing.
  enum class State { InProgress, Finished };
  std::unordered_map<std::string, State> states;
  std::unordered_map<std::string, std::size_t> depths;
  const std::vector<std::string> none;
  const auto edges_of = [&](const std::string& id) -> const std::vector<std::string>& {
    const auto found = edges.find(id);
    return found == edges.end() ? none : found->second;
  };
  for (const std::string& start : order) {
    if (states.contains(start)) continue;
    states[start] = State::InProgress;
    std::vector<std::pair<std::string, std::size_t>> visit{{start, 0}};
    while (!visit.empty()) {
      auto& [current, next] = visit.back();
      const std::vector<std::string>& targets = edges_of(current);
      if (next < targets.size()) {
        const std::string target = targets[next++];
        const auto state = states.find(target);
        if (state != states.end() && state->second == State::Finished) continue;
        if (state != states.end()) return fail(DaeInstanceNodeCycle{"node " + current, target});
        if (visit.size() > kMaxInstanceDepth) return fail(DaeNodeNesting{"node " + target, kMaxInstanceDepth});
        states[target] = State::InProgress;
        // Growing `visit` may invalidate `current` and `next`, so `next` is advanced beforehand
        // and the loop starts over right after.
        visit.emplace_back(target, 0);
        continue;
      }
      std::size_t depth = 0;
      // All targets are finished here, so their depths are known; a node without targets gets 0.
      // This catches chains that the path length misses: if the tenth node of a path instances a
      // finished node of depth 60, it gets 61, and the limit of 64 is passed on the way back.
      for (const std::string& target : targets) depth = std::max(depth, depths[target] + 1);
      if (depth > kMaxInstanceDepth) return fail(DaeNodeNesting{"node " + current, kMaxInstanceDepth});
      depths[current] = depth;
      states[current] = State::Finished;
      visit.pop_back();
    }
  }
  return {};
}

}  // namespace qm
