/*
 * Gives each test a directory of its own to read and write by bare file name: SetUp creates it and
 * moves in, TearDown moves back out and deletes it. A derived fixture with its own SetUp or
 * TearDown must still call these.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace orbeck::test {

// Runs each test in a fresh temporary directory, the program's current directory.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orbeck-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // Step out first, so that the directory being removed is not the current one.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  static void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path previous_;
};

}  // namespace orbeck::test
