/*
 * Checks the order of folder listings, git branches, profiles and modules, and that equal keys
 * keep their input order. Small local structs carry the names, and their ids reveal whether equal
 * items changed places. Listings are checked at many lengths against a reference order, because
 * short and long lists must agree. The last table tests the case-blind comparison by itself, with
 * letters whose lower case depends on position or grows longer.
 */
#include "text/listing_order.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmar::text {
namespace {

struct Entry {
  std::string name;
  bool is_dir = false;
  int id = 0;  // tells equal keys apart
};

struct Branch {
  std::string name;
  bool remote = false;
};

struct Named {
  std::string name;
  int id = 0;
};

template <class T>
std::vector<std::string> names(const std::vector<T>& items) {
  std::vector<std::string> out;
  for (const auto& item : items) out.push_back(item.name);
  return out;
}

TEST(ListingOrder, FoldersFirstThenNameBytes) {
  // Folders come first whatever their names, then bytes decide: "B" (42 hex) precedes "a" (61
  // hex).
  std::vector<Entry> entries{{"b.txt", false}, {"A", false}, {"a", true}, {"B", true}};
  sort_entries_dirs_first(entries);
  EXPECT_EQ(names(entries), (std::vector<std::string>{"B", "a", "A", "b.txt"}));

  std::vector<Entry> files{{"b"}, {"a.txt"}, {"alpha"}, {"a"}, {"Zeta"}, {"\xC3\xA9t\xC3\xA9"}, {"z"}};
  sort_entries_dirs_first(files);
  // Upper case before lower case, a prefix before what extends it, é after every ASCII letter.
  EXPECT_EQ(names(files), (std::vector<std::string>{"Zeta", "a", "a.txt", "alpha", "b", "z", "\xC3\xA9t\xC3\xA9"}));
}

TEST(ListingOrder, SameOrderOnBothSidesOfTheTwentyItemBoundary) {
  // 25 entries with repeated keys, so stability is seen too.
  std::vector<Entry> all;
  const char* keys[] = {"m", "b", "Q", "b", "a", "zz", "b", "a.c", "m", "Q"};
  // Keys repeat every ten items and every third item is a folder, so equal keys fall on both sides
  // of the cut. Items 1 and 11, for example, are both files named "b".
  for (int i = 0; i < 25; ++i) all.push_back(Entry{keys[i % 10], i % 3 == 0, i});

  std::vector<Entry> large = all;
  sort_entries_dirs_first(large);

  // The parts have 5 and 20 items, so neither exceeds twenty, while the whole list of 25 does.
  std::vector<Entry> head(all.begin(), all.begin() + 5);
  std::vector<Entry> tail(all.begin() + 5, all.end());
  ASSERT_EQ(tail.size(), 20u);
  sort_entries_dirs_first(head);
  sort_entries_dirs_first(tail);
  // Merging two sorted runs by the same rule must give the large sort again.
  std::vector<Entry> merged;
  std::size_t h = 0, t = 0;
  auto before = [](const Entry& a, const Entry& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return bytes_less(a.name, b.name);
  };
  while (h < head.size() || t < tail.size()) {
    // On a tie the head's item goes first, because it came first in the input. Taking the tail's
    // item would break the stable order the large sort is compared with.
    if (t == tail.size() || (h < head.size() && !before(tail[t], head[h]))) merged.push_back(head[h++]);
    else merged.push_back(tail[t++]);
  }
  ASSERT_EQ(merged.size(), large.size());
  for (std::size_t i = 0; i < large.size(); ++i) {
    EXPECT_EQ(large[i].id, merged[i].id) << "position " << i;
    if (i > 0 && large[i].is_dir == large[i - 1].is_dir && large[i].name == large[i - 1].name) {
      EXPECT_LT(large[i - 1].id, large[i].id) << "equal keys keep their order";
    }
  }
}

TEST(ListingOrder, SmallAndLargeListsAgreeOnEverySize) {
  const char* keys[] = {"b", "B", "a", "b", "a.txt", "", "a", "B"};
  for (int size = 0; size <= 30; ++size) {
    std::vector<Entry> entries;
    // Since 5 and 8 share no factor, the index visits all eight keys before repeating: 0, 5, 2, 7,
    // 4, 1, 6, 3. One key is the empty name.
    for (int i = 0; i < size; ++i) entries.push_back(Entry{keys[(i * 5) % 8], i % 4 == 1, i});
    std::vector<Entry> expected = entries;
    // std::string compares its characters as unsigned bytes, so this stable sort serves as the
    // reference for names beyond ASCII too.
    std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
      if (a.is_dir != b.is_dir) return a.is_dir;
      return a.name < b.name;
    });
    sort_entries_dirs_first(entries);
    for (int i = 0; i < size; ++i) ASSERT_EQ(entries[i].id, expected[i].id) << "size " << size << " position " << i;
  }
}

TEST(ListingOrder, LocalBranchesFirstInGitsOrder) {
  // Names are not sorted within a group: "origin/main" stays ahead of "origin/dev" as it was
  // given.
  std::vector<Branch> branches{{"origin/main", true}, {"dev", false}, {"origin/dev", true}, {"main", false}};
  sort_git_branches(branches);
  EXPECT_EQ(names(branches), (std::vector<std::string>{"dev", "main", "origin/main", "origin/dev"}));
}

TEST(ListingOrder, ProfilesAndModulesIgnoreCaseAndKeepTies) {
  std::vector<Named> profiles{{"beta", 0}, {"Alpha", 1}, {"alpha", 2}};
  sort_profiles_by_name(profiles);
  EXPECT_EQ(names(profiles), (std::vector<std::string>{"Alpha", "alpha", "beta"}));

  // The literal is split because "c" is a hex digit and would otherwise be read as part of the
  // escape.
  std::vector<Named> modules{{"\xC3\x89" "clair", 0}, {"zeta", 1}, {"Prod", 2}, {"prod", 3}};
  sort_modules_by_name(modules);
  EXPECT_EQ(names(modules), (std::vector<std::string>{"Prod", "prod", "zeta", "\xC3\x89" "clair"}));

  // All 24 names are equal without case, so any item that moves shows up as a wrong id. The list
  // is longer than twenty to cover the large case as well.
  std::vector<Named> many;
  for (int i = 0; i < 24; ++i) many.push_back(Named{i % 2 ? "Same" : "same", i});
  sort_profiles_by_name(many);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(many[i].id, i);
}

TEST(ListingOrder, NameLessIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // The comparison is strict, so two names are equal when both directions give false, as with
  // "Alpha" and "alpha". In the sigma rows, the final form ends in byte 82 and the ordinary one in
  // 83, which puts the final form first.
  const Case cases[] = {
      {"Alpha", "alpha", false},
      {"alpha", "Alpha", false},
      {"alpha", "BETA", true},
      {"zeta", "\xC3\x89" "clair", true},                  // é is above every ASCII letter
      {"ab", "ABC", true},                                  // prefix first
      {"", "a", true},
      {"a", "", false},
      // Final sigma: ΣΑΣ lower-cases to σας, not σασ.
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x82", false},
      {"\xCF\x83\xCE\xB1\xCF\x82", "\xCE\xA3\xCE\x91\xCE\xA3", false},
      {"\xCF\x83\xCE\xB1\xCF\x83", "\xCE\xA3\xCE\x91\xCE\xA3", false},  // σασ sorts after σας
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83", true},
      // Full mapping: İ becomes i + combining dot, so it sorts after plain i.
      {"i", "\xC4\xB0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(name_less_ignoring_case(c.a, c.b), c.less) << c.a << " < " << c.b;
}

}  // namespace
}  // namespace velmar::text
