// Export lines of records without quotes or control characters are written by a path of their
// own; these tests hold it to the lines every other record gets, on fields full to their width,
// empty, with blanks inside and at the start, zero bytes, Ctrl-Z, quotes, commas, tabs and high
// code page 437 bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/address_record.h"
#include "exchange/asc_format.h"
#include "exchange/contact.h"
#include "exchange/csv_format.h"
#include "exchange/csv_record_reader.h"
#include "exchange/import_report.h"
#include "exchange/vcard_format.h"
#include "exchange/vcard_syntax.h"
#include "exchange/field_text.h"
#include "platform/files/text_reader.h"
#include "platform/text/codeset.h"
#include "platform/text/terminal_text.h"

namespace orbeck {
namespace {

// Records of every kind, the same in every run: each field empty, full to its width or filled
// part way (the rest blank or zero bytes), from an alphabet mostly of plain letters and digits.
std::vector<AddressRecord> MixedRecords() {
  const std::string plain = "AZaz09 -.()";
  const std::string special = std::string("\0\x1a\"\t,\x82\xdb\x7f", 8);
  std::minstd_rand next(2024);
  std::vector<AddressRecord> records;
  for (int i = 0; i < 3000; ++i) {
    AddressRecord record;
    record.bytes.fill(i % 7 == 0 ? '\0' : ' ');
    const bool withSpecials = i % 3 == 0;
    for (const FieldInfo& info : kFields) {
      const auto width = static_cast<std::size_t>(info.width);
      const std::size_t length = next() % 3 == 0 ? width : next() % (width + 1);
      for (std::size_t at = 0; at < length; ++at) {
        char c = plain[next() % plain.size()];
        if (withSpecials && next() % 8 == 0) c = special[next() % special.size()];
        record.bytes[static_cast<std::size_t>(info.offset) + at] = c;
      }
    }
    records.push_back(record);
  }
  return records;
}

// The .ASC line as the file format has it: each carried field in quotes, a phone in its
// (ddd)ddd-dddd form at full width, any other field without its trailing blanks, zero bytes and
// Ctrl-Z, those bytes inside written as blanks and quotes doubled.
std::string ExpectedAscLine(const AddressRecord& record, AscFieldSet form) {
  std::string line;
  for (const FieldInfo& info : kFields) {
    if (!Carries(form, info.field)) continue;
    std::string_view raw = record.Raw(info.field);
    std::string text;
    if (IsPhone(info.field)) {
      text = "(" + std::string(raw.substr(0, 3)) + ")" + std::string(raw.substr(3, 3)) + "-" +
             std::string(raw.substr(6, 4));
    } else {
      while (!raw.empty() && (raw.back() == ' ' || ShownAsBlank(raw.back()))) raw.remove_suffix(1);
      text = raw;
    }
    line += line.empty() ? "\"" : ",\"";
    for (char c : text) {
      if (c == '"') line += '"';
      line += ShownAsBlank(c) ? ' ' : c;
    }
    line += '"';
  }
  return line + "\r\n";
}

TEST(ExchangeFastPath, AscLinesAreTheSameForEveryKindOfRecord) {
  int plainRecords = 0;
  for (const AddressRecord& record : MixedRecords()) {
    for (AscFieldSet form : {AscFieldSet::twelveFields, AscFieldSet::nineFields}) {
      std::string line = "before";
      AppendAscLine(line, record, form);
      ASSERT_EQ(line, "before" + ExpectedAscLine(record, form));
    }
    const std::string_view bytes(record.bytes.data() + 3, kRecordSize - 3);
    plainRecords += bytes.find_first_of(std::string_view("\0\x1a\"\t", 4)) == std::string_view::npos;
  }
  EXPECT_GT(plainRecords, 1000) << "the fast path is taken";
}

// A CSV line is the items of its fields, each as CsvFieldText gives it, in UTF-8, quoted where
// it must be; a tab-separated line the same with tabs.
TEST(ExchangeFastPath, CsvLinesAreTheSameForEveryKindOfRecord) {
  const ExchangeText text;
  for (char separator : {',', '\t'}) {
    for (const AddressRecord& record : MixedRecords()) {
      std::string expected = "before";
      for (const FieldInfo& info : kFields) {
        if (info.field == Field::deleteMark) continue;
        if (info.field != Field::category) expected += separator;
        AppendCsvItem(expected, text.ToUtf8(CsvFieldText(record, info.field)), separator);
      }
      expected += "\r\n";
      std::string line = "before";
      AppendCsvRecord(line, record, text.Utf8(), nullptr, separator);
      ASSERT_EQ(line, expected) << (separator == ',' ? "CSV" : "tab-separated");
    }
  }
}

// What a reader reads of each row or card and StoreContact stores, the same record as when
// every value is looked at for line breaks: a reader says a contact holds none only when it
// does not. The files hold line breaks in every form a reader knows: a quoted item's line ends
// (CR LF, LF, CR, at the end of a file without one), escaped \n in every property, encoded in a
// quoted-printable value.
template <typename Reader, typename ContactOf>
int CheckContactsStoredAsWhenLookedAt(TextReader& file, Reader& reader, ContactOf contactOf) {
  const ExchangeText text;
  ImportLog log;
  AddressRecord record;
  int told = 0;  // contacts said to hold no line break
  int read = 0;
  while (reader.Next(file, text, record, log)) {
    ++read;
    Contact looked = contactOf(reader);
    told += !looked.lineBreaks;
    looked.lineBreaks = true;
    AddressRecord expected;
    ImportLog scratch;
    StoreContact(expected, looked, scratch);
    EXPECT_EQ(record, expected) << "record " << read;
  }
  EXPECT_GT(told, 0) << "the look is skipped";
  return read;
}

TEST(ExchangeFastPath, ContactsSaidToHoldNoLineBreakAreStoredAsAnyOther) {
  const std::string rows =
      "First Name,Last Name,Address,City,Notes,Mobile\r\n"
      "Ann,Lee,1 Main,Miami,n,305 555 0100\r\n"
      "\"Ann\r\nMarie\",\"Lee\nDay\",\"1 Main\rApt 2\",\"Fort\nMyers\",\"a\r\nb\nc\",\"305\n555\"\r\n"
      "Bo,\"Day\"\"s\",2 Main,Tampa,,\r\n"
      "Cy,Roe,3 Main,\"Key\nWest\",,";
  TextReader csvFile(rows);
  CsvRecordReader csv;
  ImportLog log;
  ASSERT_TRUE(csv.ReadHeader(csvFile, log));
  auto rowContact = [](const CsvRecordReader& r) { return r.RowContact(); };
  EXPECT_EQ(CheckContactsStoredAsWhenLookedAt(csvFile, csv, rowContact), 4);

  const std::string cards =
      "BEGIN:VCARD\r\nN:Lee;Ann;Q;;\r\nFN:Ann Lee\r\nADR:;;1 Main;Miami;FL;33101;\r\n"
      "TEL;TYPE=HOME:305 555 0100\r\nNOTE:first\\nsecond\\nthird\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nN:Lee\\nDay;Ann\\N;Q;;\r\nADR:;;1 Main\\nApt 2;Fort\\nMyers;FL;;\r\n"
      "TEL;TYPE=WORK:305\\n555\r\nCATEGORIES:Work\\nHome\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nFN:Bo\\nDay\r\nitem1.TEL:1\r\nitem1.X-ABLabel:Wo\\nrk\r\n"
      "TEL;TYPE=CELL:2\r\nTEL;TYPE=CELL:3\r\nEND:VCARD\r\n"
      "BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:Roe=0D=0ASmith;Cy;;;\r\n"
      "CATEGORIES;QUOTED-PRINTABLE:a=0Ab\r\nEND:VCARD\r\n";
  TextReader cardFile(cards);
  VCardRecordReader vcards;
  auto cardContact = [](const VCardRecordReader& r) { return r.CardContact(); };
  EXPECT_EQ(CheckContactsStoredAsWhenLookedAt(cardFile, vcards, cardContact), 4);
}

// A line's parameters are read once for the few texts a file repeats: what is kept of a text
// is what reading it again gives, however the texts come and go (more of them than are kept).
TEST(ExchangeFastPath, ParametersKeptAreTheParametersReadAgain) {
  const std::vector<std::string_view> texts = {
      ";TYPE=HOME", ";TYPE=WORK", ";TYPE=home,voice;PREF=2", ";HOME;VOICE;QUOTED-PRINTABLE",
      ";TYPE=\"work,fax\"", ";CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE", ";TYPE=CELL",
      ";type=pager;pref=1", ";TYPE=HOME;TYPE=pref", "", ";VALUE=uri;TYPE=\"voice,home\";PREF=1"};
  auto shown = [](const ContentParameters& read) {
    const VCardTypes& t = read.types;
    return std::to_string(t.home) + std::to_string(t.work) + std::to_string(t.fax) +
           std::to_string(t.pager) + std::to_string(t.cell) + std::to_string(t.voice) + " " +
           std::to_string(t.preference) + " " + std::to_string(read.quotedPrintable) + " " +
           read.charset;
  };
  ParametersMemo memo;
  std::minstd_rand next(77);
  for (int i = 0; i < 2000; ++i) {
    // Runs of a few texts, as a file's cards repeat them, now and then another.
    const std::string_view text = texts[i % 7 == 0 ? next() % texts.size() : next() % 3];
    ASSERT_EQ(shown(memo.Of(text)), shown(ParametersOf(text))) << text;
  }
}

// The list command's line: each field converted by iconv to the locale's codeset, on a terminal
// shown as the terminal shows it, then quoted where it must be.
TEST(ExchangeFastPath, CsvLinesInAnyCodesetAreTheFieldsConvertedOneByOne) {
  for (const char* codeset : {"UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"}) {
    const CodesetConverter converter(codeset, "IBM437");
    const Cp437ToCodeset toCodeset(codeset);
    const TerminalText terminal(codeset);
    for (const TerminalText* toTerminal : {static_cast<const TerminalText*>(nullptr), &terminal}) {
      for (const AddressRecord& record : MixedRecords()) {
        std::string expected = "before";
        for (const FieldInfo& info : kFields) {
          if (info.field == Field::deleteMark) continue;
          if (info.field != Field::category) expected += ',';
          std::string item = converter.Convert(CsvFieldText(record, info.field));
          if (toTerminal != nullptr) item = toTerminal->Shown(item);
          AppendCsvItem(expected, item);
        }
        expected += "\r\n";
        std::string line = "before";
        AppendCsvRecord(line, record, toCodeset, toTerminal);
        ASSERT_EQ(line, expected) << codeset << (toTerminal ? " on a terminal" : "");
      }
    }
  }
}

}  // namespace
}  // namespace orbeck
