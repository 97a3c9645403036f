/*
 * Turns an address into candidate places, a place into a photo with parcels, and a capture request
 * into a site in the model. A spawn function copies what its worker needs out of SiteMapState into
 * a closure, and start_task keeps the receiver in that state, so the workers never touch GuiApp.
 * The frame calls poll_site_map_task, which hands the message to the take function for its kind;
 * the results are stored or applied there. A search with a single hit goes straight on to that
 * hit's preview.
 */
#include "ui/panels/site_map/site_map_tasks.h"

#include <memory>
#include <thread>

#include "base/freed_memory.h"
#include "base/overloaded.h"
#include "base/text.h"
#include "base/version.h"
#include "geo/rasters.h"
#include "image/decode.h"
#include "ui/app/gui_app.h"
#include "ui/kit/context.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

constexpr std::uint32_t kMaxHits = 6;
// Over the 120 m preview box this makes a pixel about 0.117 m of ground.
constexpr std::uint32_t kPreviewPixels = 1024;
constexpr double kRepaintWhileWaiting = 0.15;  ///< Seconds.
constexpr std::string_view kThread = "quillmere-site-map";

/// What a scoped thread of the preview gave: its result, or none when it stopped on a fault.
template <class T>
using Scoped = std::optional<Result<T, geo::GeoError>>;

/// Starts `work`, dropping the task before it; the window shows `label` until its message comes.
template <class Work>
void start_task(GuiApp& app, std::string_view label, Work work) {
  SiteMapState& state = app.state<SiteMapState>();
  auto started = start_background_task<SiteMapMessage>(std::string(kThread), std::move(work));
  // When the start fails, the earlier task and its busy label stay as they were and only the error
  // changes.
  if (!started) {
    state.error = std::string(kTaskNotStarted);
    return;
  }
  state.busy = std::string(label);
  state.error.reset();
  // Emplacing destroys the receiver held before. The generation is noted here so that a capture
  // can later be matched with the document it was started for.
  state.task.emplace(SiteMapTask{*std::move(started), app.session.document_generation});
}

void drop_preview(SiteMapState& state) {
  state.preview.reset();
  state.preview_texture.reset();
}

/// The photo and the parcels at once, each on a thread of its own that is waited for. False when no thread could be
/// started.
bool fetch_preview_sources(geo::Region region, const geo::SiteBox& box, Scoped<geo::Orthophoto>& photo,
                           Scoped<std::vector<geo::Parcel>>& parcels) {
  // An exception that left a thread's function would end the program, so it is caught here and
  // turned into an empty `out`.
  const auto guarded = [](auto& out, auto fetch) {
    try {
      out = fetch();
    } catch (...) {
      out.reset();
    }
    leave_thread_heap();
  };
  // Both threads write to the caller's variables by reference. The jthreads join at the end of
  // this block, and also when the second one can't start, so neither outlives the references.
  try {
    std::jthread photo_thread([&] {
      guarded(photo, [&] { return geo::fetch_photo(app_version(), region, box, kPreviewPixels, kPreviewPixels); });
    });
    std::jthread parcels_thread(
        [&] { guarded(parcels, [&] { return geo::fetch_parcels(app_version(), region, box); }); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// The photo is required and the parcels are not. A failed or unreadable photo gives a failed
// PreviewDone, while a parcel failure is kept in parcels_error beside a usable photo. When no
// thread can be started it throws instead of returning a message.
PreviewDone site_map_preview_worker(geo::Region region, const geo::SiteBox& box) {
  Scoped<geo::Orthophoto> photo;
  Scoped<std::vector<geo::Parcel>> parcels;
  if (!fetch_preview_sources(region, box, photo, parcels)) throw std::runtime_error("no thread for the preview");
  if (!photo) return {fail(std::string("the preview stopped"))};
  if (!*photo) return {fail(photo->error().message())};
  auto image = preview_image_from_bytes((*photo)->bytes);
  if (!image) return {fail(std::string("the aerial photo can't be read"))};
  SitePreview preview{.image = *std::move(image), .parcels = {}, .parcels_error = std::nullopt, .box = box};
  if (parcels && *parcels) {
    preview.parcels = **std::move(parcels);
  } else if (parcels) {
    preview.parcels_error = parcels->error().message();
  }
  return {std::move(preview)};
}

std::optional<std::string> first_parcel_at(const SitePreview& preview, Vec2 point) {
  const geo::Parcel* holder = geo::first_parcel_containing(preview.parcels, point);
  return holder ? std::optional(holder->id) : std::nullopt;
}

// A failed search leaves the earlier hits and preview in place. A successful one replaces them
// even when it is empty, and clears `chosen`, which is an index into the old list.
void take_search(GuiApp& app, SearchDone done) {
  SiteMapState& state = app.state<SiteMapState>();
  if (!done.hits) {
    state.error = done.hits.error();
    return;
  }
  if (done.hits->empty()) state.error = std::string(tr("site_map.not_found"));
  state.hits = *std::move(done.hits);
  state.chosen.reset();
  drop_preview(state);
  if (state.hits.size() == 1) spawn_site_preview(app, 0);
}

void take_preview(GuiApp& app, PreviewDone done) {
  SiteMapState& state = app.state<SiteMapState>();
  if (!done.preview) {
    state.error = done.preview.error();
    return;
  }
  SitePreview& preview = *done.preview;
  // The texture and the first parcel are taken from `preview` before it is moved into the state.
  // The fit comes last because it works on the plot's parcels, which are looked up in
  // state.preview.
  state.preview_texture.emplace(preview.image);
  state.selected.clear();
  if (state.chosen && *state.chosen < state.hits.size()) {
    const geo::AddressHit& hit = state.hits[*state.chosen];
    if (auto id = first_parcel_at(preview, {hit.x, hit.y})) state.selected.push_back(*std::move(id));
  }
  state.preview = std::move(preview);
  fit_capture_area(state);
}

void take_capture(GuiApp& app, CaptureDone done, std::uint64_t document_generation) {
  SiteMapState& state = app.state<SiteMapState>();
  // The site was fetched for the garden that was open then; another would take it in by surprise.
  if (document_generation != app.session.document_generation) {
    state.error = std::string(tr("site_map.dropped"));
    return;
  }
  const auto applied = apply_site_download(app, std::move(done.download));
  if (!applied) {
    state.error = applied.error();
    return;
  }
  std::vector<std::string> notes;
  // Missing notes, or entries that aren't strings, are passed over; with none left the plain
  // message is shown.
  if (const auto found = applied->find("notes"); found != applied->end() && found->is_array()) {
    for (const Json& note : *found) {
      if (note.is_string()) notes.push_back(note.get<std::string>());
    }
  }
  set_status_quiet(app, notes.empty() ? std::string(tr("site_map.done"))
                                      : tr_args("site_map.done_with_notes", {{"notes", join(notes, "; ")}}));
  // Reached only on success, so after a failure the window stays open with its error.
  state.open = false;
}

}  // namespace

void spawn_site_search(GuiApp& app) {
  const std::string text(trim(app.state<SiteMapState>().query));
  if (text.empty()) return;
  start_task(app, tr("site_map.searching"), [text](TaskSender<SiteMapMessage>& out) {
    auto hits = geo::geocode_address(app_version(), text, geo::guess_region_order(text), kMaxHits);
    out.send(SearchDone{hits ? Result<std::vector<geo::AddressHit>, std::string>(*std::move(hits))
                             : fail(hits.error().message())});
  });
}

// An index past the hits is ignored. The choice, centre and empty plot are set at once, before the
// fetch; for a place at (500, 300) the box runs from (440, 240) to (560, 360).
void spawn_site_preview(GuiApp& app, std::size_t hit) {
  SiteMapState& state = app.state<SiteMapState>();
  if (hit >= state.hits.size()) return;
  const geo::AddressHit& place = state.hits[hit];
  state.chosen = hit;
  state.centre = Vec2{place.x, place.y};
  state.selected.clear();
  drop_preview(state);
  constexpr double kHalf = kPreviewSide / 2;
  const geo::SiteBox box{place.x - kHalf, place.y - kHalf, place.x + kHalf, place.y + kHalf};
  start_task(app, tr("site_map.loading"), [region = place.region, box](TaskSender<SiteMapMessage>& out) {
    out.send(site_map_preview_worker(region, box));
  });
}

void spawn_site_capture(GuiApp& app) {
  // The request is fixed here and moved into the worker, so later changes in the window don't
  // alter a running download.
  auto request = site_capture_request(app.state<SiteMapState>());
  if (!request) return;
  start_task(app, tr("site_map.capturing"), [request = *std::move(request)](TaskSender<SiteMapMessage>& out) {
    out.send(CaptureDone{download_site_data(request, app_version())});
  });
}

void poll_site_map_task(GuiApp& app, kit::Context& context) {
  SiteMapState& state = app.state<SiteMapState>();
  if (!state.task) return;
  auto polled = state.task->message.poll();
  if (std::holds_alternative<StillRunning>(polled)) {
    // The message is looked for only when a frame calls this function, so another frame is asked
    // for.
    context.request_repaint(kRepaintWhileWaiting);
    return;
  }
  // The generation is copied before the task that holds it goes. Task and label are cleared before
  // the message is handled, because take_search may start a preview; clearing afterwards would
  // drop that new task.
  const std::uint64_t generation = state.task->document_generation;
  state.task.reset();
  state.busy.reset();
  context.request_repaint();
  if (std::holds_alternative<TaskLost>(polled)) {
    state.error = std::string(kTaskStopped);
    return;
  }
  match(
      std::get<SiteMapMessage>(std::move(polled)), [&](SearchDone done) { take_search(app, std::move(done)); },
      [&](PreviewDone done) { take_preview(app, std::move(done)); },
      [&](CaptureDone done) { take_capture(app, std::move(done), generation); });
}

Result<Json, std::string> apply_site_download(GuiApp& app, SiteDownload download) {
  // The arguments are read before the download is moved away. It stays in the session just for
  // this one command, so a later `map_capture` doesn't find it there.
  const Json args = map_capture_args_json(download.request);
  app.session.prepared_site = std::make_shared<SiteDownload>(std::move(download));
  Outcome captured = run_command(app, "map_capture", args);
  app.session.prepared_site.reset();
  return captured;
}

std::optional<RgbaImage> preview_image_from_bytes(ByteView bytes) {
  auto image = decode_image(bytes);
  if (!image) return std::nullopt;
  return *std::move(image);
}

}  // namespace qm::ui
