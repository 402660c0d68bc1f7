/*
 * Checks a keyed store whose entries can be added, looked up, listed and removed. Removing calls
 * hand the removed values back, so the caller decides what happens to them next.
 */
#include "runtime/registry.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace velmar::runtime {
namespace {

using Entries = std::vector<std::pair<std::string, int>>;

TEST(Registry, InsertTakeAndSnapshot) {
  Registry<int> registry;
  EXPECT_EQ(registry.insert("b", 2), std::nullopt);
  EXPECT_EQ(registry.insert("a", 1), std::nullopt);
  EXPECT_EQ(registry.insert("a", 10), 1) << "a replaced value goes back to the caller";
  // Listed by key, not by insertion: "b" went in first but comes second.
  EXPECT_EQ(registry.snapshot(), (Entries{{"a", 10}, {"b", 2}}));
  EXPECT_EQ(registry.find("b"), 2);
  EXPECT_EQ(registry.take("b"), 2);
  EXPECT_EQ(registry.take("b"), std::nullopt);
  EXPECT_EQ(registry.find("b"), std::nullopt);
  EXPECT_EQ(registry.size(), 1u);
}

TEST(Registry, InsertIfChecksUnderTheLock) {
  Registry<int> registry;
  // The predicate decides at the moment of insertion; when it answers false nothing is stored.
  EXPECT_FALSE(registry.insert_if("x", 1, [] { return false; }));
  EXPECT_TRUE(registry.insert_if("y", 2, [] { return true; }));
  EXPECT_EQ(registry.snapshot(), (Entries{{"y", 2}}));
}

TEST(Registry, TakeIfAndTakeAllEmptyWhatTheyAnswer) {
  Registry<int> registry;
  for (int i = 1; i <= 4; ++i) registry.insert(std::to_string(i), i);
  // Matches leave the registry as they are returned, so 2 and 4 are gone and take_all finds just 1
  // and 3.
  EXPECT_EQ(registry.take_if([](const std::string&, int value) { return value % 2 == 0; }), (Entries{{"2", 2}, {"4", 4}}));
  EXPECT_EQ(registry.take_all(), (Entries{{"1", 1}, {"3", 3}}));
  EXPECT_EQ(registry.size(), 0u);
}

}  // namespace
}  // namespace velmar::runtime
