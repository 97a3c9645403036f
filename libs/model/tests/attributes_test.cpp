/*
 * Checks writing, limiting, moving and purging the attributes that hang on a model and its parts.
 * Values go in through assign_attribute, which hands back the value it replaced, and land under a
 * path such as "d12/e40" for the owner. The limits are tested twice, once on a write and once on a
 * collection filled behind its back.
 */
#include "model/core/attributes.h"

#include <cmath>
#include <string>

#include <gmock/gmock.h>

#include "model/tests/expectations.h"
#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

AttrValue nested_lists(int depth) {
  return depth == 0 ? AttrValue{true} : AttrValue{AttrValue::List{nested_lists(depth - 1)}};
}

TEST(Attributes, AreSetReplacedAndRemovedWithoutATrace) {
  Attributes attributes;
  const AttributeOwner owner = OwnedEntity{Owner{DefinitionId{12}}, EdgeId{40}};
  EXPECT_EQ(assign_attribute(attributes, owner, "site", "soil", AttrValue{"clay"}).value(), std::nullopt);
  const Attributes before = attributes;
  EXPECT_EQ(assign_attribute(attributes, owner, "site", "soil", AttrValue{2.5}).value(), AttrValue{"clay"});
  EXPECT_EQ(*lookup_attribute(before, owner, "site", "soil"), AttrValue{"clay"});
  EXPECT_TRUE(attributes.contains("d12/e40"));

  move_attributes(attributes, owner, WholeModel{});
  // Writing nullopt removes the key. Its dictionary and its owner must go along with it, or the
  // collection would not be empty afterwards.
  EXPECT_EQ(assign_attribute(attributes, WholeModel{}, "site", "soil", std::nullopt).value(), AttrValue{2.5});
  EXPECT_TRUE(attributes.empty());
}

TEST(Attributes, LimitsHoldForWritesAndForFiles) {
  // Inner lists count as items too: two halves hold 4096 values, which alone would pass, but with
  // the two lists themselves they make 4098.
  const AttrValue half{AttrValue::List(2048)};
  const std::pair<AttrValue, std::string> refused[]{
      {{AttrValue::List{{NAN}}}, "numbers must be finite"},
      {{std::string(65'537, 'x')}, "text longer than 65536 bytes"},
      {nested_lists(9), "lists nested deeper than 8"},
      {{AttrValue::List{half, half}}, "more than 4096 list items"},
  };
  for (const auto& [value, why] : refused) {
    Attributes attributes;
    EXPECT_REFUSED(assign_attribute(attributes, WholeModel{}, "d", "k", value),
                   "invalid model: attribute `d.k`: " + why);
    EXPECT_TRUE(attributes.empty());
    // Inserting directly skips the checks of assign_attribute, so that validate_attributes meets
    // the bad value itself.
    attributes.insert("model", {})["d"]["k"] = value;
    EXPECT_REFUSED(validate_attributes(attributes), "invalid model: attribute `k`: " + why);
  }

  Attributes attributes;
  const auto set = [&](const std::string& name, const std::string& key) {
    return assign_attribute(attributes, WholeModel{}, name, key, nested_lists(8));
  };
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(set(std::to_string(i), "k"));
  EXPECT_REFUSED(set("64", "k"), "invalid model: more than 64 attribute dictionaries on model");
  // With all 64 dictionaries in use, an existing one still takes new keys, here one of the
  // greatest length allowed.
  EXPECT_TRUE(set("0", std::string(128, 'k')));
  EXPECT_REFUSED(set("0", "a\tb"), "invalid model: attribute key name must be 1…128 bytes without control characters");
}

TEST(Attributes, OfOwnersThatAreGoneArePurged) {
  Model model;
  const DefinitionId outer = put_definition_chain(model, 2);
  put_instance(model, Owner::root(), outer);
  for (const char* key :
       {"model", "d2", "root/i1", "d2/i1", "d3", "root/f1", "d1/i1", "root/i01", "", "/", "d2/d2/i1"}) {
    // Four of the eleven keys name something that exists. "root/i01" goes although instance 1 is
    // there, because a path counts only in its exact spelling.
    model.attributes.insert(key, {});
  }
  EXPECT_EQ(purge_orphan_attributes(model), 7);
  for (const char* key : {"model", "d2", "root/i1", "d2/i1"}) EXPECT_TRUE(model.attributes.contains(key)) << key;
}

}  // namespace
}  // namespace qm
