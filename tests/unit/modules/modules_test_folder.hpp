/*
 * Points XDG_DATA_HOME at a new temporary root while a test runs, then deletes that root. The path
 * helpers only compose names below it; none of them creates a folder.
 */
#pragma once
// A fresh data folder per test, so the modules folder and the store behind "modules.json" are new ones.
#include "profile_test_folder.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace velmar::test {

class ModulesFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmar-modules-XXXXXX").string();
    // mkdtemp replaces the X's in place, so root_ is taken from the buffer only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    data_home_.emplace("XDG_DATA_HOME", (root_ / "share").string());
  }
  void TearDown() override {
    // The variable is released before the folder it points to is deleted.
    data_home_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path modules() const { return root_ / "share" / "com.quorv.velmar" / "modules"; }
  std::filesystem::path store_file() const { return root_ / "share" / "com.quorv.velmar" / "modules.json"; }

 private:
  std::filesystem::path root_;
  // Optional because its value depends on root_, which is known only in SetUp.
  std::optional<ScopedEnv> data_home_;
};

}  // namespace velmar::test
