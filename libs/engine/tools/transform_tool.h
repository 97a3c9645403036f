#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/editing/glue_drop.h"
#include "engine/editing/transforms.h"
#include "engine/history.h"
#include "engine/tool.h"
#include "engine/typed_entry.h"

// What the move and the rotate tool have in common: copying, folding, and changing the last operation afterwards.
namespace qm {

struct Slide {
  Vec3 vector;
};

struct Turn {
  Vec3 centre;
  Vec3 axis;     ///< A unit vector.
  double angle;  ///< Radians.
};

/// In the world.
using Motion = std::variant<Slide, Turn>;

/// Copies at 1/`divisor`, 2/`divisor` and so on of a motion.
struct CopyArray {
  std::uint32_t count = 1;
  std::uint32_t divisor = 1;
};

/// The array that "3x" or "/3" asks for; none for any other entry.
std::optional<CopyArray> typed_array(const TypedEntry& entry);

struct TransformOperation {
  EntitySet set;
  Motion motion;
  std::optional<CopyArray> copies;  ///< None: the set itself goes.
  Folding folding;
  std::vector<AnnotationId> annotations;  ///< Go with the set, or are copied with it.
};

/// The words in which the two tools differ.
struct TransformTexts {
  std::string_view label;  ///< Of the undo step.
  std::string_view no_copy_yet;
  std::string_view not_a_copy;
  std::string_view too_late;
};

class TransformTool : public Tool {
 public:
  /// Ctrl toggles copying and Alt folding.
  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override;

  std::vector<ToolOption> options(const Session& session) const override;
  EngineResult<> set_option(Session& session, std::string_view name, const Json& value) override;

 protected:
  explicit TransformTool(const TransformTexts& texts) : texts_(texts) {}

  const std::optional<TransformOperation>& last() const { return last_; }

  /// Carries `set` and the selected annotations along `motion`, or copies of them, as the two flags say. New copies
  /// become the selection.
  EngineResult<> commit(Session& session, const EntitySet& set, const Motion& motion,
                        const std::optional<GlueDrop>& drop = {});

  /// Does the last operation, which there must be, with another motion.
  EngineResult<> change_motion(Session& session, const Motion& motion, Folding folding);

  /// Replaces the copies of the last operation.
  EngineResult<> change_copies(Session& session, CopyArray copies);

  Folding folding() const { return fold_ ? Folding::On : Folding::Off; }

  bool copy_ = false;
  bool fold_ = false;

 private:
  EngineResult<> replace_last(Session& session, TransformOperation operation);

  TransformTexts texts_;
  std::optional<TransformOperation> last_;
  AmendableStep step_;
};

/// Whether the motion is a slide too short to move anything.
bool goes_nowhere(const Motion& motion);

}  // namespace qm
