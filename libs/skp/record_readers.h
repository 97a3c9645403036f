#pragma once

#include <cstdint>

#include "skp/object_stream.h"

// The reader of each stored class's body, which follows its tag. Each writes its finished record into `slot` of its
// class's list; a reader that fails leaves the placeholder there.
namespace qm {

inline constexpr std::uint64_t kMaxSkpListCount = 67'108'864;
inline constexpr std::uint64_t kMaxSkpImageBytes = 268'435'456;

// The geometry records reserve their own slots, for the object of table entry `entry`, and give them.
SkpStep<std::uint32_t> read_vertex(SkpObjectReader& state, std::uint32_t version, std::size_t entry);
SkpStep<std::uint32_t> read_edge(SkpObjectReader& state, std::uint32_t version, std::size_t entry);
SkpStep<std::uint32_t> read_edge_use(SkpObjectReader& state, std::uint32_t version, std::size_t entry);
SkpStep<std::uint32_t> read_loop(SkpObjectReader& state, std::uint32_t version, std::size_t entry);
SkpStep<std::uint32_t> read_face(SkpObjectReader& state, std::uint32_t version, std::size_t entry);
/// `read_object` for an entry of an entity list, where most are new faces, into `ref`; false when the read stopped.
/// The entry comes back through `ref` rather than as a result, which the compiler would assemble on the stack and read
/// back whole.
bool read_listed_object(SkpObjectReader& state, std::optional<SkpRef>& ref);
SkpStep<> read_curve(SkpObjectReader& state, std::uint32_t slot, bool is_arc);
SkpStep<> read_face_texture_coords(SkpObjectReader& state, std::uint32_t slot);

/// The entities part of the root or of a definition.
SkpStep<SkpEntities> read_entities(SkpObjectReader& state);
SkpStep<> read_definition(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_instance(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_relationship(SkpObjectReader& state);

SkpStep<> read_material(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_layer(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_dib(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_thumbnail(SkpObjectReader& state);
/// The image of a scene page; none when images are not kept.
SkpStep<std::optional<SkpImage>> read_scene_image(SkpObjectReader& state);

SkpStep<> read_attribute_container(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_attribute_named(SkpObjectReader& state, std::uint32_t version);
/// The model's option sets, into `state.objects.options`.
SkpStep<> read_option_sets(SkpObjectReader& state);

SkpStep<> read_camera(SkpObjectReader& state, std::uint32_t slot, std::uint32_t version);
SkpStep<> read_view_page(SkpObjectReader& state, std::uint32_t slot, std::uint32_t version);
SkpStep<SkpShadowInfo> read_shadow_info(SkpObjectReader& state);
SkpStep<SkpAxes> read_axes(SkpObjectReader& state);
/// The rendering options, which are skipped: their size depends on the class versions.
SkpStep<> skip_rendering_options(SkpObjectReader& state);

SkpStep<> read_style(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_style_manager(SkpObjectReader& state);
SkpStep<> read_text_styles(SkpObjectReader& state);
SkpStep<> read_watermark(SkpObjectReader& state);
SkpStep<> read_font(SkpObjectReader& state, std::uint32_t version);
SkpStep<> read_schema_file(SkpObjectReader& state);

SkpStep<> read_text(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_linear_dimension(SkpObjectReader& state);
SkpStep<> read_radial_dimension(SkpObjectReader& state);
SkpStep<> read_guide_line(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_guide_point(SkpObjectReader& state, std::uint32_t slot);
SkpStep<> read_section_plane(SkpObjectReader& state, std::uint32_t slot);

}  // namespace qm
