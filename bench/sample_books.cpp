/*
 * Builds whole address books in memory as raw record bytes. Both public functions go through Book,
 * which fills one record at a time from a single generator, passed by reference so that each draw
 * in Pick and Digits moves it on. Every draw affects all later ones, so adding, removing or moving
 * one changes the rest of the book.
 */
#include "sample_books.h"

#include <array>
#include <random>
#include <string_view>

#include "core/address_record.h"

namespace orbeck::bench {
namespace {

constexpr std::array<std::string_view, 24> kFirstNames = {
    "James", "Mary",   "John",  "Patricia", "Robert", "Jennifer", "Michael", "Linda",
    "David", "Susan",  "Maria", "Thomas",   "Karen",  "Charles",  "Nancy",   "Daniel",
    "Lisa",  "Joseph", "Betty", "Mark",     "Sandra", "Paul",     "Ashley",  "Steven"};
constexpr std::array<std::string_view, 20> kLastNames = {
    "Smith",  "Johnson", "Williams", "Brown",  "Jones",    "Garcia", "Miller",
    "Davis",  "Wilson",  "Anderson", "Taylor", "Thomas",   "Moore",  "Martin",
    "Jackson", "White",  "Harris",   "Clark",  "Robinson", "Lewis"};
constexpr std::array<std::string_view, 10> kStreets = {
    "Main Street", "Oak Avenue", "Maple Drive", "Cedar Lane",  "Elm Street",
    "Park Road",   "Pine Court", "Lake Shore",  "Hill Street", "River Road"};
constexpr std::array<std::string_view, 8> kCities = {
    "Springfield", "Riverside", "Fairview", "Madison", "Georgetown", "Clinton", "Salem", "Dover"};
constexpr std::array<std::string_view, 8> kStates = {"FL", "NY", "CA", "TX", "OH", "IL", "WA", "MA"};
constexpr std::array<std::string_view, 5> kCategories = {"Friends", "Family", "Customers",
                                                         "Suppliers", "Club"};

// N must not be zero, because the remainder is taken by it. The view returned refers to a string
// literal in the tables above and so stays valid.
template <std::size_t N>
std::string_view Pick(std::mt19937& random, const std::array<std::string_view, N>& list) {
  return list[random() % N];
}

// Leading zeros can occur and are kept, so the text has exactly count characters; a count of zero
// gives an empty text.
std::string Digits(std::mt19937& random, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += static_cast<char>('0' + random() % 10);
  return out;
}

std::string Book(int count, bool markHalf) {
  std::mt19937 random(20240611);
  std::string bytes;
  // count is widened first so that the product is not formed in int.
  bytes.reserve(static_cast<std::size_t>(count) * kRecordSize);
  for (int n = 1; n <= count; ++n) {
    AddressRecord record;
    // Marking takes no draw, so the marked and unmarked books of one count differ in this field
    // alone.
    record.Store(Field::deleteMark, markHalf && n % 2 == 0 ? "***" : "");
    record.Store(Field::category, Pick(random, kCategories));
    record.Store(Field::firstName, Pick(random, kFirstNames));
    // Many equal last names, and many that differ only after the name itself.
    std::string last(Pick(random, kLastNames));
    // About one name in four becomes a double one such as Smith-Lewis, at the cost of one more
    // draw.
    if (random() % 4 == 0) last += "-" + std::string(Pick(random, kLastNames));
    record.Store(Field::lastName, last);
    record.Store(Field::middleInitial, std::string(1, static_cast<char>('A' + random() % 26)));
    // The remainder runs from 0 to 9998, so house numbers run from 1 to 9999.
    record.Store(Field::address,
                 std::to_string(1 + random() % 9999) + " " + std::string(Pick(random, kStreets)));
    record.Store(Field::city, Pick(random, kCities));
    record.Store(Field::state, Pick(random, kStates));
    record.Store(Field::zipCode, Digits(random, random() % 3 == 0 ? 9 : 5));
    record.Store(Field::phone1, Digits(random, 10));
    record.Store(Field::phone2, random() % 2 ? Digits(random, 10) : "");
    record.Store(Field::comment1, "Met at the " + std::string(Pick(random, kCities)) + " fair");
    record.Store(Field::comment2, random() % 3 == 0 ? "Send a card in December" : "");
    // Records follow one another without header or separator: record n starts at byte (n - 1) *
    // record.bytes.size().
    bytes.append(record.bytes.data(), record.bytes.size());
  }
  return bytes;
}

}  // namespace

std::string SampleBook(int count) { return Book(count, false); }
std::string HalfMarkedBook(int count) { return Book(count, true); }

}  // namespace orbeck::bench
