#include "exchange/csv_record_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "exchange/reader_table.h"

namespace orbeck {
namespace {

using test::ReadCase;
using test::ReadCsv;

// How a row's phones find their fields: the first home phone to phone 1, the first work phone
// to phone 2, the others (voice before fax and pager) to a field left free, the rest kept in a
// comment field under their column's name or their label, voice numbers first.
TEST(CsvRecordReader, PutsEachPhoneWhereItsColumnSays) {
  const ReadCase cases[] = {
      {"home and work by column, the others into comments",
       "First Name,Pager,Mobile,Work Phone,Home Phone\nAnn,555-0101,555-0102,555-0103,555-0104\n",
       {{"|Ann|||||||   5550104|   5550103|Mobile: 555-0102|Pager: 555-0101"},
        {"line 2: a phone with no free field kept in a comment field (2 times)"}}},
      {"a mobile into a free field before a pager",
       "Pager,Mobile,Work Phone\n555-0101,555-0102,555-0103\n",
       {{"||||||||   5550102|   5550103|Pager: 555-0101|"},
        {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: a phone with no free field kept in a comment field"}}},
      {"fax and pager alone, in their columns' order", "Pager,Fax\n555-0101,555-0102\n",
       {{"||||||||   5550101|   5550102||"}, {"line 2: a record with no name, organisation or e-mail address to name it by"}}},
      {"extensions kept in comment fields, phone 1's first",
       "Work Phone,Home Phone\n555-0101 x7,555-0102 x8\n",
       {{"||||||||   5550102|   5550101|Phone 1 ext. 8|Phone 2 ext. 7"},
        {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: a phone's extension kept in a comment field (2 times)"}}},
      {"numbered phones placed by their labels, several numbers in one item",
       "Phone 1 - Label,Phone 1 - Value,Phone 2 - Label,Phone 2 - Value\n"
       "Mobile,555-0101,Home,555-0102 ::: 555-0103\n",
       {{"||||||||   5550102|   5550101|Home: 555-0103|"},
        {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: a phone with no free field kept in a comment field"}}},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(ReadCsv(c.contents), c.read) << c.name;
}

// The address group taken: home first, then the numbered groups, then work, then other, each
// other group reported; the street's lines joined where they fit, a line break a blank.
TEST(CsvRecordReader, TakesTheFirstAddressGroupByPlace) {
  const ReadCase cases[] = {
      {"home before work", "Business Street,Business City,Home Street,Home City\nW,WC,H,HC\n",
       {{"||||H|HC||||||"}, {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: a second address left out"}}},
      {"a numbered group before other",
       "Other Street,Address 1 - Street,Address 2 - Street\nO,A1,A2\n",
       {{"||||A1|||||||"}, {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: a second address left out (2 times)"}}},
      {"work before other", "Other Street,Business Street\nO,W\n",
       {{"||||W|||||||"}, {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: a second address left out"}}},
      {"a group's street lines joined", "Home Street,Home Street 2,Home City\n1 Main St,Apt 4,Miami\n",
       {{"||||1 Main St Apt 4|Miami||||||"}, {"line 2: a record with no name, organisation or e-mail address to name it by"}}},
      {"a second street line with no room beside the first",
       "Home Street,Home Street 2\n1420 Seagrape Drive North,Apartment 4\n",
       {{"||||1420 Seagrape Drive North|||||||"},
        {"line 2: a record with no name, organisation or e-mail address to name it by", "line 2: an extended address or post office box left out: no room beside the street"}}},
      {"a line break inside an item", "Address,City\n\"1 Main\nApt 2\",Miami\n",
       {{"||||1 Main Apt 2|Miami||||||"}, {"line 2: a record with no name, organisation or e-mail address to name it by"}}},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(ReadCsv(c.contents), c.read) << c.name;
}

// A row without first and last name takes them from its whole name; the notes fill the
// comments.
TEST(CsvRecordReader, SplitsAWholeNameAndTheNotes) {
  const ReadCase cases[] = {
      {"first, initial and last", "Name\nAnn Q. Lee\n", {{"|Ann|Lee|Q||||||||"}, {}}},
      {"last, first and initial", "Name\n\"Lee, Ann Q.\"\n", {{"|Ann|Lee|Q||||||||"}, {}}},
      {"middle words with the first name, a particle with the last",
       "Full Name\nAnn Marie van Lee\n", {{"|Ann Marie|van Lee|||||||||"}, {}}},
      {"a word alone is the last name", "Display Name\nCher\n", {{"||Cher|||||||||"}, {}}},
      {"a middle initial column kept", "Name,Middle Initial\nAnn Q. Lee,R\n",
       {{"|Ann|Lee|R||||||||"}, {}}},
      {"the name columns before the whole name", "Name,Last Name\nAnn Q. Lee,Day\n",
       {{"||Day|||||||||"}, {}}},
      {"notes: the first line, then the rest", "Notes\n\"a\n\nb\r\nc\"\n",
       {{"||||||||||a|b  c"}, {"line 2: a record with no name, organisation or e-mail address to name it by"}}},
      {"a blank note leaves a comment column's text", "Comment 1,Notes\nc1,\n",
       {{"||||||||||c1|"}, {"line 2: a record with no name, organisation or e-mail address to name it by"}}},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(ReadCsv(c.contents), c.read) << c.name;
}

// The items are separated by what the header line holds most outside quotes: commas,
// semicolons (a spreadsheet's CSV where the comma is the decimal sign) or tabs; by the file's
// own separator when it holds none. A tab that separates is no blank before an item.
TEST(CsvRecordReader, TakesTheSeparatorTheHeaderShows) {
  const ReadCase cases[] = {
      {"semicolons, a comma inside an item",
       "First Name;Last Name;Home Phone;Notes\r\nAnn;Lee;305 555 0100;1,5 km\r\n"
       "\"Bo\";\"Day\";;\"a;b\"\r\n",
       {{"|Ann|Lee||||||3055550100||1,5 km|", "|Bo|Day||||||||a;b|"}, {}}},
      {"tabs, a first column with no name",
       "\tFirst Name\tLast Name\tNotes\n0\tAnn\tLee\tx, y; z\n1\t\tDay\t\n",
       {{"|Ann|Lee||||||||x, y; z|", "||Day|||||||||"},
        {"line 1: columns ignored: column 1",
         "line 2: values left out: column 1 (2 times)"}}},
      {"separators inside quotes not counted", "\"First;Name\",\"Last;Name\"\nAnn,Lee\n",
       {{"|Ann|Lee|||||||||"}, {}}},
      {"blank lines before the header", "\r\n  \r\nFirst Name;City\r\nAnn;Miami\r\n",
       {{"|Ann||||Miami||||||"}, {}}},
      {"a header of one column: commas", "Last Name\nLee, Ann\n",
       {{"||Lee|||||||||"}, {"line 2: items past the header's columns ignored"}}},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(ReadCsv(c.contents), c.read) << c.name;
  EXPECT_EQ(ReadCsv("Last Name\nLee, Ann\n", '\t'),
            (test::ReadOut{{"||Lee, Ann|||||||||"}, {}}))
      << "a tab-separated file's header of one column";
}

// A row of empty cells is a blank record where a record follows it (ORBECK's export of a blank
// record is one); the rows of empty cells at the end of a file, where spreadsheets leave them,
// are skipped and reported.
TEST(CsvRecordReader, SkipsOnlyTheRowsOfEmptyCellsAtTheEnd) {
  const std::string blank = "|||||||||||";
  const ReadCase cases[] = {
      {"between records, and at the end", "First Name,Last Name\nAnn,Lee\n,\n \"\" , \nBo,Day\n,\n,\n",
       {{"|Ann|Lee|||||||||", blank, blank, "|Bo|Day|||||||||"},
        {"line 6: a row of empty cells at the end of the file skipped (2 times)"}}},
      {"semicolons, a blank line after them", "First Name;Last Name\r\nAnn;Lee\r\n;\r\n\r\n",
       {{"|Ann|Lee|||||||||"}, {"line 3: a row of empty cells at the end of the file skipped"}}},
      {"tabs: a line of tabs is a row of empty cells", "First Name\tLast Name\n\t\nAnn\tLee\n\t\n",
       {{blank, "|Ann|Lee|||||||||"},
        {"line 4: a row of empty cells at the end of the file skipped"}}},
      {"a file of nothing else", "First Name,Last Name\n,\n",
       {{}, {"line 2: a row of empty cells at the end of the file skipped"}}},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(ReadCsv(c.contents), c.read) << c.name;
}

}  // namespace
}  // namespace orbeck
