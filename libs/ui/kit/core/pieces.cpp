#include "ui/kit/core/pieces.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "ui/kit/core/state.h"

namespace qm::ui::kit {
namespace {

/// The triangles of a group of widgets as the toolkit's list held them, where they were painted.
struct Piece {
  /// Triangles drawn with one clip and one texture.
  struct Call {
    ImVec4 clip;
    ImTextureID texture = nullptr;
    std::uint32_t first_index = 0;
    std::uint32_t index_count = 0;
  };
  /// Corners that the 16-bit indices of its calls count from the first of.
  struct Run {
    std::uint32_t first_corner = 0;
    std::uint32_t corner_count = 0;
    std::uint32_t first_call = 0;
    std::uint32_t call_count = 0;
    /// Where in the list the corners went when `placed` was counted for them.
    std::optional<std::uint32_t> placed_at;
  };

  std::vector<ImDrawVert> corners;
  std::vector<ImDrawIdx> indices;
  /// The indices as last counted from where their corners went in the list.
  std::vector<ImDrawIdx> placed;
  std::vector<Call> calls;
  std::vector<Run> runs;
  /// The pictures that the calls draw, kept for as long as the piece is.
  std::vector<std::shared_ptr<const desktop::TextureData>> textures;
};

/// What a group of widgets painted as one piece keeps between frames.
struct Group {
  /// All that its triangles depended on in the frame before, if nothing in it stirred then; else empty.
  std::string quiet_key;
  /// Painted for `quiet_key`.
  std::optional<Piece> piece;
  /// Where it lay in the frame before.
  Rect rect;
  std::uint64_t atlas_generation = 0;
  /// Something in it draws past the kit's painter, so that it is always painted afresh.
  bool paints_itself = false;
};

Piece piece_of(const ImDrawList& list, const ContextState& state) {
  Piece piece;
  piece.corners.assign(list.VtxBuffer.begin(), list.VtxBuffer.end());
  piece.indices.assign(list.IdxBuffer.begin(), list.IdxBuffer.end());
  piece.placed.resize(piece.indices.size());
  // The toolkit starts its indices again where a shape would take them past 16 bits.
  for (const ImDrawCmd& command : list.CmdBuffer) {
    if (command.ElemCount == 0) continue;
    if (piece.runs.empty() || piece.runs.back().first_corner != command.VtxOffset) {
      piece.runs.push_back(
          {.first_corner = command.VtxOffset, .first_call = static_cast<std::uint32_t>(piece.calls.size())});
    }
    piece.calls.push_back({command.ClipRect, command.TextureId, command.IdxOffset, command.ElemCount});
    ++piece.runs.back().call_count;
    const auto& texture = state.painted_textures.at(command.TextureId);
    if (std::ranges::find(piece.textures, texture) == piece.textures.end()) piece.textures.push_back(texture);
  }
  for (std::size_t i = 0; i < piece.runs.size(); ++i) {
    const std::uint32_t end =
        i + 1 < piece.runs.size() ? piece.runs[i + 1].first_corner : static_cast<std::uint32_t>(piece.corners.size());
    piece.runs[i].corner_count = end - piece.runs[i].first_corner;
  }
  return piece;
}

/// Adds the piece's triangles to `list` as they were painted.
void place(Piece& piece, ImDrawList& list, ContextState& state) {
  for (const auto& texture : piece.textures) state.painted_textures.try_emplace(texture.get(), texture);
  for (Piece::Run& run : piece.runs) {
    for (std::uint32_t c = 0; c < run.call_count; ++c) {
      const Piece::Call& call = piece.calls[run.first_call + c];
      list.PushClipRect({call.clip.x, call.clip.y}, {call.clip.z, call.clip.w});
      list.PushTextureID(call.texture);
      // The first call of a run brings all of its corners, which the later ones share.
      const std::uint32_t corners = c == 0 ? run.corner_count : 0;
      list.PrimReserve(static_cast<int>(call.index_count), static_cast<int>(corners));
      if (corners > 0) {
        std::memcpy(static_cast<void*>(list._VtxWritePtr), &piece.corners[run.first_corner],
                    corners * sizeof(ImDrawVert));
        list._VtxWritePtr += corners;
        list._VtxCurrentIdx += corners;
      }
      const std::uint32_t first = list._VtxCurrentIdx - run.corner_count;
      if (run.placed_at != first) {
        // Counted once for all of the run's calls, whose indices follow each other.
        const Piece::Call& last = piece.calls[run.first_call + run.call_count - 1];
        for (std::uint32_t i = call.first_index; i < last.first_index + last.index_count; ++i) {
          piece.placed[i] = static_cast<ImDrawIdx>(piece.indices[i] + first);
        }
        run.placed_at = first;
      }
      std::memcpy(list._IdxWritePtr, &piece.placed[call.first_index], call.index_count * sizeof(ImDrawIdx));
      list._IdxWritePtr += call.index_count;
      list.PopTextureID();
      list.PopClipRect();
    }
  }
}

}  // namespace

Rect paint_as_one_piece(Ui& ui, Id key, Look look, FunctionRef<Rect(Ui&)> body) {
  const Painter painter = ui.painter();
  if (!painter.paints()) return body(ui);
  Context& context = ui.ctx();
  ContextState& state = context.state();
  Group& group = context.memory<Group>(ui.unique_id(key));
  if (group.paints_itself) return body(ui);

  look.with(context.theme())
      .with(painter.opacity())
      .with(ui.enabled())
      .with(ui.available())
      .with(painter.clip())
      .with(context.pixels_per_point());
  look.write_to(state.piece_key);
  if (std::exchange(group.atlas_generation, state.glyphs.generation()) != state.glyphs.generation()) {
    group.quiet_key.clear();
  }
  // What lies under the pointer may change as it moves: it is only painted afresh.
  const bool pointer_near = state.input.pointer && group.rect.expanded(1).contains(*state.input.pointer);
  const bool settled = !pointer_near && !group.quiet_key.empty() && group.quiet_key == state.piece_key;
  if (!settled) {
    group.piece.reset();
    group.quiet_key.swap(state.piece_key);
  }

  const std::uint64_t stirs = state.stirs;
  const int surprises = state.surprises;
  ImDrawList& list = *painter.list();
  const int corners_before = list.VtxBuffer.Size;
  Rect rect;
  const auto draw = [&](const Painter& by) { ui.painted_by(by, [&](Ui& inner) { rect = body(inner); }); };
  const auto stirred = [&] { return state.stirs != stirs || state.surprises != surprises; };
  if (!settled) {
    rect = body(ui);
    if (stirred()) group.quiet_key.clear();
  } else {
    std::optional<Piece> recorded;
    if (group.piece) {
      draw(painter.on(nullptr));
    } else {
      // Painted where it lies on screen, with the list's own flags, so that the triangles come out as they would have.
      ImDrawList recording(ImGui::GetDrawListSharedData());
      recording._ResetForNewFrame();
      recording.Flags = list.Flags;
      recording.PushTextureID(state.glyphs.atlas().TexID);
      draw(painter.on(&recording));
      recorded = piece_of(recording, state);
    }
    if (list.VtxBuffer.Size != corners_before) {
      // Something drew straight into the list, beneath the piece: this frame is drawn again, each widget for itself.
      group.paints_itself = true;
      ++state.surprises;
    } else if (recorded) {
      place(*recorded, list, state);
      if (stirred())
        group.quiet_key.clear();
      else
        group.piece = std::move(recorded);
    } else if (stirred()) {
      // Something in it changed while only its widgets' places were known: this frame is drawn again, the widgets
      // painted afresh.
      group.quiet_key.clear();
      group.piece.reset();
      ++state.surprises;
    } else {
      place(*group.piece, list, state);
    }
  }
  group.rect = rect;
  return rect;
}

}  // namespace qm::ui::kit
