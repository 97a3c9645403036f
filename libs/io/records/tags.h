/*
 * Gives tags and tag folders their keys. Tags refer to a folder and folders to a parent, and
 * `Tags` holds both sets, each with its own `next` value.
 */
#pragma once

#include "io/records/geometry.h"
#include "io/records/ids.h"
#include "json/choice.h"
#include "json/record.h"
#include "model/core/tag.h"

// The JSON forms of tags and their folders.
namespace qm::json {

// Name, visibility and colour must be present.
template <>
struct Record<Tag> {
  static constexpr std::string_view name = "Tag";
  static constexpr std::tuple fields{
      required("name", &Tag::name), required("visible", &Tag::visible), required("color", &Tag::color),
      omitted("dash", &Tag::dash),  omitted("folder", &Tag::folder),
  };
};

template <>
struct Record<TagFolder> {
  static constexpr std::string_view name = "TagFolder";
  static constexpr std::tuple fields{
      required("name", &TagFolder::name),
      defaulted("visible", &TagFolder::visible),
      omitted("parent", &TagFolder::parent),
  };
};

// `tags` and `next` are the only required keys. `next_folder` and `active` fall back to their
// defaults when a file does not have them.
template <>
struct Record<Tags> {
  static constexpr std::string_view name = "Tags";
  static constexpr std::tuple fields{
      required("tags", &Tags::tags),      required("next", &Tags::next),
      omitted("folders", &Tags::folders), defaulted("next_folder", &Tags::next_folder),
      defaulted("active", &Tags::active),
  };
};

}  // namespace qm::json
