#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/address_record.h"
#include "core/program.h"
#include "platform/headless/headless_platform.h"
#include "support/book_builder.h"
#include "support/book_test.h"

namespace orbeck::test {

// An empty book TEST.ORK, a Headless platform, and the printed bytes as lines.
class PrintTest : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    OpenBook("TEST.ORK", {}, "TEST.ORK");
  }

  // John Q Public of Springfield with every field filled, named and filed as given.
  static AddressRecord PersonIn(const std::string& firstName, const std::string& category) {
    return FilledPerson(firstName, "Public",
                        {
                            {Field::category, category},
                            {Field::middleInitial, "Q"},
                            {Field::address, "12 Main St"},
                            {Field::city, "Springfield"},
                            {Field::state, "IL"},
                            {Field::zipCode, "627011234"},
                            {Field::phone1, "2175551234"},
                            {Field::phone2, "2175559876"},
                            {Field::comment1, "first comment"},
                            {Field::comment2, "second comment"},
                        });
  }

  // The printed bytes split at CR LF; every byte must belong to a line ended by CR LF.
  std::vector<std::string> PrintedLines() const {
    std::vector<std::string> lines;
    std::string_view rest = platform.printed;
    while (!rest.empty()) {
      auto end = rest.find("\r\n");
      if (end == std::string_view::npos) {
        ADD_FAILURE() << "printed bytes end without CR LF: " << rest;
        break;
      }
      lines.emplace_back(rest.substr(0, end));
      rest.remove_prefix(end + 2);
    }
    return lines;
  }

  std::string BookBytes() const { return ReadFile(program_.bookFileName); }

  HeadlessPlatform platform;
};

}  // namespace orbeck::test
