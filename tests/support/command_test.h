#pragma once

#include "platform/key_codes.h"
#include "support/book_test.h"
#include "support/headless.h"
#include "support/key_script.h"

// The names the tests of the book's commands use unqualified: key scripts, the two keys that end
// a field, and a named person's record. A test brings them in with `using namespace command_test;`.
namespace orbeck::command_test {

using key::kEnter;
using key::kEsc;
using test::AddKeys;
using test::KeyScript;
using test::operator+;
using test::PersonRecord;
using test::Repeat;
using test::Typed;

}  // namespace orbeck::command_test
