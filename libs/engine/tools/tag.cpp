// The Tag tool: puts what is clicked on the current tag, or takes the tag from there.

#include "engine/edit_context.h"
#include "engine/editing/tagging.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/references.h"
#include "engine/tool.h"
#include "model/core/tags.h"

namespace qm {
namespace {

constexpr std::size_t kMaxMarked = 5000;

TagSpread tag_spread_of(const PointerEvent& event) {
  if (event.shift) return event.ctrl ? TagSpread::SameTagConnected : TagSpread::SameTag;
  return event.ctrl ? TagSpread::Connected : TagSpread::Single;
}

std::string current_tag_name(const Session& session) {
  const Tag* tag = get_tag(session.model.tags, current_tool_tag(session));
  return tag ? tag->name : "Untagged";
}

/// All that decides which entities a click would reach.
struct Aim {
  EntityId target;
  TagSpread spread;
  std::uint64_t geometry_revision;
  bool operator==(const Aim&) const = default;
};

/// Each click tags or picks up a tag at once, so the tool has one phase and no variant of phases.
class TagTool final : public Tool {
 public:
  std::string_view id() const override { return "tag_tool"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    const std::optional<PickHit> hit = pick_entity(session, event);
    const std::optional<EntityId> target = hit ? pick_in_context(session, hit->source) : std::nullopt;
    const TagSpread spread = event.alt ? TagSpread::Single : tag_spread_of(event);
    aim_at(session, target ? std::optional(Aim{*target, spread, session.geometry_revision}) : std::nullopt);
    if (event.kind != PointerKind::Down || !target) return {};
    if (!event.alt) return tag(session, tag_spread(session, *target, spread));

    session.tag_tool_tag = entity_tag_id(open_entities(session), *target);
    message_ = fmt::format("Picked up {}. ", current_tag_name(session));
    return {};
  }

  void cancel(Session& session) override {
    aim_at(session, std::nullopt);
    message_.clear();
  }

  ToolView view(const Session& session) const override {
    return {.status = fmt::format("{}Click to tag with {}. Ctrl: all connected, Shift: everything on the same tag, "
                                  "Alt: pick up a tag.",
                                  message_, current_tag_name(session)),
            .cursor = ToolCursor::Paint,
            .hover = aim_ ? std::optional(IndexSource{session.edit_path, aim_->target}) : std::nullopt,
            .marked = marked_};
  }

  std::vector<ToolOption> options(const Session& session) const override {
    ListOption tags{current_tag_name(session), {}};
    for (const auto& [id, tag] : session.model.tags.tags) tags.choices.push_back(tag.name);
    return {{"tag", "Tag", std::move(tags)}};
  }

  EngineResult<> set_option(Session& session, std::string_view name, const Json& value) override {
    if (name != "tag") return Tool::set_option(session, name, value);
    const std::optional<TagId> tag = resolve_tag(session.model, value);
    if (!tag) return failed("no tag {}", value_preview(value));
    session.tag_tool_tag = tag;
    return {};
  }

 private:
  /// Spreading may walk the whole open context, so it is not done again while the pointer stays on one entity.
  void aim_at(const Session& session, const std::optional<Aim>& aim) {
    if (aim == aim_) return;
    aim_ = aim;
    marked_.clear();
    if (!aim || aim->spread == TagSpread::Single) return;
    for (const EntityId id : tag_spread(session, aim->target, aim->spread)) {
      if (marked_.size() == kMaxMarked) break;
      marked_.push_back({session.edit_path, id});
    }
  }

  EngineResult<> tag(Session& session, const std::vector<EntityId>& ids) {
    const std::size_t count =
        QM_TRY(transact(session, "Tag", [&] { return tag_entities(session, ids, current_tool_tag(session)); }));
    message_ = fmt::format("Tagged {} with {}. ", count, current_tag_name(session));
    return {};
  }

  std::optional<Aim> aim_;
  std::vector<IndexSource> marked_;
  std::string message_;  ///< What the last click did; it leads the status text.
};

}  // namespace

NewTool new_tag_tool(Session&) { return std::make_unique<TagTool>(); }

}  // namespace qm
