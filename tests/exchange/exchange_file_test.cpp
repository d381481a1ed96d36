/*
 * Runs files in the .asc, .csv, .tsv and .vcf formats through ImportExchangeFile and checks the
 * records that land in a book, the reason the import stopped and the exact messages it gave. Most
 * import tests are tables of cases: Check takes one case, has Import write its text to a file and
 * import that into a new book, then compares the outcome with what the case expects. The
 * round-trip tests start from a book instead, export it with ExportExchangeFile, import the result
 * into a second book and compare record by record. The books and exchange files lie under fixed
 * names in one directory, so a target book has to be removed before the next import uses its name.
 * The last tests cover how a format is chosen from a file name or from a bare format name.
 */
#include "exchange/exchange_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/book_file.h"
#include "exchange/reader_table.h"
#include "support/book_builder.h"
#include "support/book_test.h"
#include "support/high_byte_books.h"
#include "support/temp_dir.h"

namespace orbeck {
namespace {

using namespace std::string_literals;

// One row of a test table: a file's text going in, and all that its import must give back.
struct ImportCase {
  // Shown by SCOPED_TRACE when a check fails, since the cases of a table share the same EXPECT
  // lines.
  const char* name;
  ExchangeFormat format;
  // A std::string and not a char pointer, so the text may hold zero bytes, as the Ctrl-Z and
  // UTF-16 cases do.
  std::string contents;
  std::vector<std::string> records;  // as Fields shows them
  ImportStop stop;
  // Compared whole and in order, so a changed wording, line number or count fails the case. An
  // empty list demands that the import said nothing.
  std::vector<std::string> messages;
};

// Each check reads the finished book file back, so it covers what was stored and not just what the
// ImportResult claims.
class ExchangeImportTest : public test::InTempDir {
 protected:
  // Imports the file into a new book and returns its records.
  std::vector<AddressRecord> Import(ExchangeFormat format, const std::string& contents,
                                    ImportResult& result) {
    // The file takes its extension from the format's table row, giving "in.asc" or "in.csv". The
    // format is still passed to the import outright, not derived from this name.
    const std::string name = "in." + std::string(FormatRow(format).name);
    WriteFile(name, contents);
    // The cases of one test share a directory. Without this, the records of the case before would
    // still be in the book and be counted with the new ones. Removing a file that does not exist
    // is no error.
    std::filesystem::remove("TEST.ORK");
    BookFile book;
    book.Open("TEST.ORK");
    // The last argument is 0 for a book that holds no records yet; the test of the full book
    // passes the number of records already there.
    result = ImportExchangeFile(name, format, AscFieldSet::twelveFields, book, 0);
    // Closed first, so the bytes read next are those of a finished file.
    book.Close();
    return test::RecordsOf(ReadFile("TEST.ORK"));
  }

  // Expectations only, no assertions: a wrong record list still lets the stop reason and the
  // messages be compared, so one run shows all that differs in a case.
  void Check(const ImportCase& c) {
    SCOPED_TRACE(c.name);
    ImportResult result;
    std::vector<AddressRecord> records = Import(c.format, c.contents, result);
    std::vector<std::string> shown;
    for (const AddressRecord& record : records) {
      shown.push_back(test::FieldsOf(record));
      // Looked at apart from the other fields because the text from FieldsOf does not show it.
      // Three blanks are the unmarked state an imported record must have.
      EXPECT_EQ(record.Raw(Field::deleteMark), "   ");
    }
    EXPECT_EQ(shown, c.records);
    // The count reported must agree with the records found in the file, not merely with the case's
    // expectation.
    EXPECT_EQ(result.imported, static_cast<int>(records.size()));
    EXPECT_EQ(result.stop, c.stop);
    EXPECT_EQ(result.messages, c.messages);
  }
};

// Twelve fields joined by eleven bars: category, first name, last name, middle initial, address,
// city, state, zip code, two phones, two comments. Phones are held as bare digits, so
// (305)555-1234 shows as 3055551234, and the empty place after it is the second phone.
const std::string kAnn = "Work|Ann|Lee|Q|1 Main|Miami|FL|33101|3055551234||c1|c2";
// The x is the first comment; the bar after it closes that field and leaves the second comment
// empty.
const std::string kBo = "Home|Bo|Day||||||||x|";

// Items go to fields by position, as an .asc has no header. Phones lose their punctuation and a
// leading 1, and a number without area code is set to the right behind three blanks: 555-0104
// becomes "   5550104". A phone of punctuation alone, as the export writes it, comes back blank.
TEST_F(ExchangeImportTest, AscFilesGiveOneRecordPerLine) {
  // The quoted form with both phones punctuated; it must give the same record as the unquoted line
  // below it.
  const std::string ann =
      "\"Work\",\"Ann\",\"Lee\",\"Q\",\"1 Main\",\"Miami\",\"FL\",\"33101\",\"(305)555-1234\","
      "\"(   )   -    \",\"c1\",\"c2\"";
  const std::string annPlain = "Work,Ann,Lee,Q,1 Main,Miami,FL,33101,(305)555-1234,,c1,c2";
  const std::string bo = "Home,Bo,Day,,,,,,,,x,";  // empty last field, as a spreadsheet writes
  const ImportCase cases[] = {
      {"the program's own export", ExchangeFormat::asc, ann + "\r\n" + ann + "\r\n", {kAnn, kAnn},
       ImportStop::none, {}},
      {"LF ends, unquoted and empty last fields", ExchangeFormat::asc,
       annPlain + "\n" + bo + "\n" + annPlain + "\n", {kAnn, kBo, kAnn}, ImportStop::none, {}},
      {"CR LF ends, unquoted", ExchangeFormat::asc, bo + "\r\n" + annPlain + "\r\n", {kBo, kAnn},
       ImportStop::none, {}},
      {"CR ends", ExchangeFormat::asc, bo + "\r" + annPlain, {kBo, kAnn}, ImportStop::none, {}},
      {"blank lines skipped", ExchangeFormat::asc, "\r\n" + bo + "\n\n  \n" + bo + "\n",
       {kBo, kBo}, ImportStop::none, {}},
      {"a short line leaves the rest blank", ExchangeFormat::asc, "Home,Bo\n" + bo + "\n",
       {"Home|Bo||||||||||", kBo}, ImportStop::none, {}},
      {"extra items ignored and reported once", ExchangeFormat::asc,
       bo + ",y,z\n" + bo + "\n" + bo + ",w\n", {kBo, kBo, kBo}, ImportStop::none,
       {"line 1: more items than the 12 fields: extra items ignored (2 times)"}},
      {"a quoted item may hold line ends", ExchangeFormat::asc,
       "\"Home\",\"Bo\",\"Day\r\nafter\",,,,,,,,x,\n" + bo + "\n",
       {"Home|Bo|Day\r\nafter||||||||x|", kBo}, ImportStop::none, {}},
      {"a quote left open keeps the records before", ExchangeFormat::asc,
       bo + "\n" + bo + "\n\"Home\",\"Bo\n" + bo + "\n", {kBo, kBo}, ImportStop::damagedRecord,
       {"line 3: a quoted item runs to the end of the file: record not imported"}},
      {"zero bytes dropped, Ctrl-Z ends the file", ExchangeFormat::asc,
       "Ho\0me,Bo,Day,,,,,,,,x,\n\x1a"s + bo + "\n", {kBo}, ImportStop::none, {}},
      // An .asc: marked or plainly UTF-8 is converted to code page 437; anything else is taken
      // as the code page 437 it is.
      {"UTF-8 without a mark", ExchangeFormat::asc, "Família,José,Straße,,½,,,,,,,\n",
       {"Fam\xA1lia|Jos\x82|Stra\xE1" "e||\xAB|||||||"}, ImportStop::none, {}},
      // € is no character of code page 437: unmarked, the bytes are code page 437's.
      {"UTF-8 of a sign code page 437 lacks, without a mark", ExchangeFormat::asc,
       "Jos\xC3\xA9,\xE2\x82\xAC" "5\n", {"Jos\xC3\xA9|\xE2\x82\xAC" "5||||||||||"},
       ImportStop::none, {}},
      {"UTF-8 with a mark", ExchangeFormat::asc, "\xEF\xBB\xBF" "Família,José,Straße,,€5,,,,,,,\n",
       {"Fam\xA1lia|Jos\x82|Stra\xE1" "e||EUR5|||||||"}, ImportStop::none, {}},
      {"UTF-8 mark dropped", ExchangeFormat::asc, "\xEF\xBB\xBF" "Family,Ann\n",
       {"Family|Ann||||||||||"}, ImportStop::none, {}},
      {"code page 437 as exported", ExchangeFormat::asc, "\"Fam\xA1lia\",\"Jos\x82\"\r\n",
       {"Fam\xA1lia|Jos\x82||||||||||"}, ImportStop::none, {}},
      {"Windows-1252 read as code page 437", ExchangeFormat::asc, "Jos\xE9,Ann\n",
       {"Jos\xE9|Ann||||||||||"}, ImportStop::none, {}},
      // Phones in the common forms keep their digits.
      {"phones", ExchangeFormat::asc,
       ",,,,,,,,305-555-0100,305.555.0101\n,,,,,,,,305 555 0102,+1 305 555 0103\n"
       ",,,,,,,,555-0104,(305) 555-0105\n,,,,,,,,1-305-555-0106,(   )555-0107\n",
       {"||||||||3055550100|3055550101||", "||||||||3055550102|3055550103||",
        "||||||||   5550104|3055550105||", "||||||||3055550106|   5550107||"},
       ImportStop::none, {}},
      {"empty file", ExchangeFormat::asc, "", {}, ImportStop::none, {}},
  };
  for (const ImportCase& c : cases) Check(c);
}

// The file is read in chunks of 64 KB: its codeset is decided by the first byte above 127,
// wherever it stands, and by every byte after it.
TEST_F(ExchangeImportTest, TheCodesetHoldsForTheWholeFileWhereverItsFirstHighByteStands) {
  // Has to equal the size of the chunks the reader uses. With another size these cases would still
  // pass, but would no longer put anything on or just past a boundary.
  constexpr std::size_t kChunk = 1 << 16;
  const std::string bo = "Home,Bo,Day,,,,,,,,x,\n";
  // Each line is 22 bytes, so 65536 / 22 + 1 = 2979 lines make 65538 bytes: the filler ends just
  // past the first chunk, and whatever is added after it is met in the second.
  const std::size_t fillerLines = kChunk / bo.size() + 1;
  std::string filler;
  for (std::size_t i = 0; i < fillerLines; ++i) filler += bo;
  std::vector<std::string> fillerRecords(fillerLines, kBo);
  // Takes its first list by value, so fillerRecords stays as it is and can serve in more than one
  // case.
  auto then = [](std::vector<std::string> records, const std::vector<std::string>& more) {
    records.insert(records.end(), more.begin(), more.end());
    return records;
  };
  // A line whose "é" begins on the last byte of the first chunk.
  const std::string before = std::string(kChunk - 41, 'y') + "\n";
  // The line before takes 65495 + 1 = 65496 bytes. Eleven commas and 28 x's bring that to 65535,
  // so C3 is the last byte of the first chunk and A9 the first byte of the second. A change to
  // either length has to be matched by the 41 above. The eleven commas also put the text into the
  // twelfth field.
  const std::string straddling = ",,,,,,,,,,," + std::string(28, 'x') + "\xC3\xA9\n";
  // In the second case the opening C3 A9 would pass as UTF-8; the lone E9 at the far end is what
  // makes the whole file code page 437, so nothing may be converted before the last byte has been
  // seen. The boundary case also shows that an .asc value too long for its field, here the y's cut
  // to 30, is cut without a message.
  const ImportCase cases[] = {
      {"UTF-8 first met past the first chunk", ExchangeFormat::asc, filler + "Jos\xC3\xA9,Ann\n",
       then(fillerRecords, {"Jos\x82|Ann||||||||||"}), ImportStop::none, {}},
      {"a byte that is no UTF-8 past the first chunk: all code page 437", ExchangeFormat::asc,
       "Jos\xC3\xA9,Ann\n" + filler + "Jos\xE9,Ann\n",
       then({"Jos\xC3\xA9|Ann||||||||||"}, then(fillerRecords, {"Jos\xE9|Ann||||||||||"})),
       ImportStop::none, {}},
      {"a character across the chunks' boundary", ExchangeFormat::asc, before + straddling,
       {std::string(30, 'y') + "|||||||||||", "|||||||||||" + std::string(28, 'x') + "\x82"},
       ImportStop::none, {}},
  };
  for (const ImportCase& c : cases) Check(c);
}

TEST_F(ExchangeImportTest, CsvColumnsAreFoundByTheirHeaderNames) {
  // A Mobile column fills the second phone even where the home phone is empty, and a note's second
  // line goes into the second comment. Known columns with no field, such as Email, are reported
  // only when a row has a value there; unknown ones are listed from the header, three by name and
  // the rest as a number: Nick, Web, Spouse and 1 more. Cuts are counted by value, so Quincy to Q
  // and Florida to Flo in one row make 2 times. A long name is cut to 40 bytes, or to 39 where the
  // 40th would split a two-byte character.
  const ImportCase cases[] = {
      {"the export's own header", ExchangeFormat::csv,
       "Category,First Name,Last Name,Middle Initial,Address,City,State,Zip Code,Home Phone,"
       "Work Phone,Comment 1,Comment 2\r\nWork,Ann,Lee,Q,1 Main,Miami,FL,33101,(305)555-1234,,"
       "c1,c2\r\n",
       {kAnn}, ImportStop::none, {}},
      {"other programs' names in any order", ExchangeFormat::csv,
       "Surname,Given Name,ZIP,Mobile,Home Phone,Notes,E-mail Address\n"
       "Lee,Ann,33101-1234,305 555 0100,,\"first\nsecond\",ann@example.com\n"
       "Day,Bo,,305-555-0101,555-0102,,\n",
       {"|Ann|Lee|||||331011234|3055550100||first|second",
        "|Bo|Day||||||   5550102|3055550101||"},
       ImportStop::none,
       {"line 2: values left out: E-mail Address"}},
      {"case, blanks and punctuation do not matter", ExchangeFormat::csv,
       "\xEF\xBB\xBF" "FIRST_NAME,last-name,Zip/Postal Code,group\nAnn,Lee,33101,Work\n",
       {"Work|Ann|Lee|||||33101||||"}, ImportStop::none, {}},
      {"long values cut and reported", ExchangeFormat::csv,
       "First Name,Middle Name,State\nAnn,Quincy,Florida\nBo,R,FL\n",
       {"|Ann||Q|||Flo|||||", "|Bo||R|||FL|||||"}, ImportStop::none,
       {"line 2: a value cut to its field's width (2 times)"}},
      {"items past the header", ExchangeFormat::csv, "First Name\nAnn,extra\n",
       {"|Ann||||||||||"}, ImportStop::none,
       {"line 2: items past the header's columns ignored"}},
      // However many unknown columns, and however long their names, the note stays short.
      {"many unknown columns named in brief", ExchangeFormat::csv,
       "First Name,Nick,Email,Web,Spouse,Hobby\nAnn\n", {"|Ann||||||||||"}, ImportStop::none,
       {"line 1: columns ignored: Nick, Web, Spouse and 1 more"}},
      {"a long unknown name cut", ExchangeFormat::csv,
       "First Name," + std::string(65536, 'x') + ",Nick\nAnn\n", {"|Ann||||||||||"},
       ImportStop::none, {"line 1: columns ignored: " + std::string(40, 'x') + "..., Nick"}},
      {"a long name cut before a character, not inside it", ExchangeFormat::csv,
       "First Name," + std::string(39, 'x') + "\xC3\xA9" + std::string(50, 'y') + "\nAnn\n",
       {"|Ann||||||||||"}, ImportStop::none,
       {"line 1: columns ignored: " + std::string(39, 'x') + "..."}},
      {"no known column", ExchangeFormat::csv, "Foo,Bar\n1,2\n", {}, ImportStop::refusedFile,
       {"line 1: no column of the header names a field"}},
      {"no header", ExchangeFormat::csv, "", {}, ImportStop::refusedFile,
       {"the file holds no header line"}},
      {"header only", ExchangeFormat::csv, "First Name\r\n", {}, ImportStop::none, {}},
  };
  for (const ImportCase& c : cases) Check(c);
}

TEST_F(ExchangeImportTest, VCardsGiveOneRecordPerCard) {
  // Holds one instance of each thing a record has no room for: a middle name longer than its
  // field, a country, and a third phone. The two lines of the NOTE fill both comments, so the fax
  // cannot be kept there and is left out.
  const std::string card =
      "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;Quincy;;\r\nFN:Ann Q. Lee\r\n"
      "ADR;TYPE=HOME:;;1 Main;Miami;FL;33101-1234;USA\r\nTEL;TYPE=CELL:305 555 0100\r\n"
      "TEL;TYPE=HOME:(305)555-0101\r\nTEL;TYPE=FAX:999\r\nCATEGORIES:Work\r\n"
      "NOTE:first\\, line\\nsecond\r\nEND:VCARD\r\n";
  // In the folded name the line end and one blank are removed and the second blank stays, giving
  // "Bo van Day"; with FN alone, the first word is the first name and the rest the last name. Text
  // without any card is refused, unlike a file that is empty or blank.
  const ImportCase cases[] = {
      {"typed phones first, others into free fields", ExchangeFormat::vcf, card + card,
       {"Work|Ann|Lee|Q|1 Main|Miami|FL|331011234|3055550101|3055550100|first, line|second",
        "Work|Ann|Lee|Q|1 Main|Miami|FL|331011234|3055550101|3055550100|first, line|second"},
       ImportStop::none,
       {"line 1: a value cut to its field's width (2 times)",
        "line 1: values left out: ADR country (2 times)",
        "line 1: a phone with no free field left out (2 times)"}},
      {"folded lines, groups, 2.1 and 4.0 forms, FN alone", ExchangeFormat::vcf,
       "begin:vcard\nversion:4.0\nFN:Bo van\n  Day\nitem1.TEL;VALUE=uri;TYPE=\"work,voice\":tel:+1-"
       "305-555-0102\nTEL;HOME:555-0103\nEND:VCARD\n",
       {"|Bo|van Day||||||   5550103|3055550102||"}, ImportStop::none, {}},
      {"no card", ExchangeFormat::vcf, "hello\r\n", {}, ImportStop::refusedFile,
       {"the file holds no vCard"}},
  };
  for (const ImportCase& c : cases) Check(c);
}

// A damaged card, one that has not ended when the next begins or the file ends (a `cat *.vcf`
// of which one file was cut short), is left out and reported by its first line; the cards after
// it are read. A 2.1 AGENT's card inside the card is no damage.
TEST_F(ExchangeImportTest, ADamagedCardCostsOnlyItself) {
  // Four lines a card, the figure on which the line numbers in the messages below depend.
  auto card = [](const std::string& name) {
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + name + ";;;\r\nEND:VCARD\r\n";
  };
  // Three lines with no END, so the reader finds the damage only at the next BEGIN or at the end
  // of the file.
  const std::string cut = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cut;Short;;;\r\n";
  // Used in place of ImportCase because these cases also check leftOut. The format and the stop
  // reason are the same for all of them and stand in the loop.
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> records;
    std::vector<std::string> messages;
    int leftOut;
  };
  const std::string next = "line 5: a damaged card, not ended before the next card: not imported";
  // In the last case the inner card ends first, so the reader has to keep track of nesting: the
  // outer card goes on after the inner END. The outer card's TEL:2 is kept, set to the right in
  // ten places, while the inner name and TEL:1 give neither a record nor a phone.
  const Case cases[] = {
      {"four cards, the second cut short", card("Lee;Ann") + cut + card("Day;Bo") + card("Roe;Cy"),
       {"|Ann|Lee|||||||||", "|Bo|Day|||||||||", "|Cy|Roe|||||||||"}, {next}, 1},
      {"two cut short, counted", card("Lee;Ann") + cut + cut + card("Day;Bo"),
       {"|Ann|Lee|||||||||", "|Bo|Day|||||||||"}, {next + " (2 times)"}, 2},
      {"the last card cut short", card("Lee;Ann") + card("Day;Bo") + cut,
       {"|Ann|Lee|||||||||", "|Bo|Day|||||||||"},
       {"line 9: a damaged card, not ended before the end of the file: not imported"}, 1},
      {"a file of one card cut short", cut, {},
       {"line 1: a damaged card, not ended before the end of the file: not imported"}, 1},
      {"a card inside a 2.1 card's AGENT", 
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nAGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\n"
       "N:Day;Bo\r\nTEL:1\r\nEND:VCARD\r\nTEL:2\r\nEND:VCARD\r\n" + card("Roe;Cy"),
       {"|Ann|Lee||||||         2|||", "|Cy|Roe|||||||||"}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportResult result;
    std::vector<std::string> shown;
    // Import fills result before the loop body first runs, and the returned vector lives until the
    // loop ends.
    for (const AddressRecord& record : Import(ExchangeFormat::vcf, c.contents, result)) {
      shown.push_back(test::FieldsOf(record));
    }
    EXPECT_EQ(shown, c.records);
    // A damaged card does not stop the import, not even when it is the only one in the file; it
    // shows in leftOut and the messages. An open quote in an .asc, by contrast, ends the import
    // with damagedRecord.
    EXPECT_EQ(result.stop, ImportStop::none);
    EXPECT_EQ(result.leftOut, c.leftOut);
    EXPECT_EQ(result.messages, c.messages);
  }
}

// Cards in the shapes phones, mail programs and address books write them, against the records
// they must give. Text in the source is UTF-8; the records hold code page 437.
TEST_F(ExchangeImportTest, ForeignVCardsGiveTheRecordsTheirWritersMeant) {
  // Home and work phones take their own fields first, the preferred one winning among equals,
  // whatever the order in the card. What remains goes to a free phone field, then to a free
  // comment with its label, and is otherwise left out. Faxes come last: in abook's card the fax
  // stands before the mobile, yet the mobile gets the first comment. Likewise a HOME address wins
  // over a WORK one that comes earlier. An apartment is joined to the street only if it fits; if
  // not, it is dropped whole and the street is left uncut.
  const ImportCase cases[] = {
      // A phone's 2.1 export: quoted-printable UTF-8 with a soft line break inside a word, a
      // line break encoded in the NOTE, bare parameters, the home fax first.
      {"a phone's 2.1 export", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nVERSION:2.1\r\n"
       "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;;;\r\n"
       "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
       "TEL;HOME;FAX:305-555-0149\r\nTEL;CELL:305-555-0150\r\nTEL;HOME;VOICE:305-555-0147\r\n"
       "TEL;WORK;VOICE:305-555-0148\r\n"
       "ADR;HOME;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:;;Stra=C3=9Fe 1=0D=0AHof;K=C3=B6ln;;50667;\r\n"
       "NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:Gr=C3=BC=C3=9Fe an alle, bitte a=\r\n"
       "nrufen=0D=0AZweite=09Zeile\r\n"
       "END:VCARD\r\n",
       {"|J\x81rgen|M\x81ller||Stra\xE1" "e 1 Hof|K\x94ln||50667|3055550147|3055550148|"
        "Gr\x81\xE1" "e an alle, bitte anrufen|Zweite Zeile"},
       ImportStop::none, {"line 1: a phone with no free field left out (2 times)"}},
      // Older phones: Latin-1 and Windows-1252, 2.1's bare QUOTED-PRINTABLE, the preferred of
      // two work numbers into the work phone.
      {"2.1 in Latin-1 and Windows-1252", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:Pe=F1a;Jos=E9\r\n"
       "TEL;WORK:305-555-0101\r\nTEL;PREF;WORK:305-555-0102\r\n"
       "NOTE;CHARSET=WINDOWS-1252;QUOTED-PRINTABLE:=93Caf=E9=94 owes 5=80\r\nEND:VCARD\r\n",
       {"|Jos\x82|Pe\xA4" "a||||||3055550101|3055550102|\"Caf\x82\" owes 5EUR|"}, ImportStop::none, {}},
      {"quoted-printable without a CHARSET", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE:Pe=F1a;Jos=E9\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nFN;ENCODING=QUOTED-PRINTABLE:Jos=C3=A9 Lee\r\nEND:VCARD\r\n"
       "BEGIN:VCARD\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=X-NONE:Lee;Ann=E9\r\nEND:VCARD\r\n",
       {"|Jos\x82|Pe\xA4" "a|||||||||", "|Jos\x82|Lee|||||||||", "|Ann\x82|Lee|||||||||"},
       ImportStop::none,
       {"line 1: quoted-printable text with no known CHARSET read as Windows-1252 (3 times)",
        "line 4: quoted-printable text with no known CHARSET read as UTF-8"}},
      // A mail program's 3.0: TYPE repeated, groups whose X-ABLabel says what the phone is, the
      // WORK address before the HOME one, a street of two lines.
      {"a mail program's 3.0", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Okafor;Chidi;;;\r\nFN:Chidi Okafor\r\n"
       "EMAIL;type=INTERNET;type=WORK;type=pref:chidi@example.com\r\n"
       "item1.TEL:305-555-0112\r\nitem1.X-ABLabel:Work Fax\r\n"
       "TEL;type=CELL;type=VOICE:305-555-0111\r\nTEL;type=HOME;type=VOICE:305-555-0114\r\n"
       "item2.ADR;type=WORK;type=pref:;;9 Harbor Way;Tampa;FL;33601;USA\r\n"
       "item2.X-ABLabel:_$!<Work>!$_\r\n"
       "item3.ADR:;;1420 Seagrape Dr\\nUnit 2;Naples;FL;34102;USA\r\n"
       "item3.X-ABLabel:_$!<Home>!$_\r\nNOTE:Met at the fair\\nCall after 5\\nnot before\r\n"
       "END:VCARD\r\n",
       {"|Chidi|Okafor||1420 Seagrape Dr Unit 2|Naples|FL|34102|3055550114|3055550111|"
        "Met at the fair|Call after 5 not before"},
       ImportStop::none,
       {"line 1: values left out: EMAIL, ADR country (3 times)",
        "line 1: a second address left out", "line 1: a phone with no free field left out"}},
      // A 4.0 card: tel: URIs, PREF=1 among the home numbers, an extended address.
      {"a 4.0 card", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Dana Whitfield\r\nN:Whitfield;Dana;;;\r\n"
       "TEL;VALUE=uri;TYPE=\"voice,home\";PREF=2:tel:+1-305-555-0121\r\n"
       "TEL;VALUE=uri;TYPE=\"voice,home\";PREF=1:tel:+1-305-555-0122\r\n"
       "TEL;VALUE=uri;TYPE=work:tel:+1-305-555-0123\r\n"
       "ADR;TYPE=home;PREF=1:;Apt 4B;1420 Seagrape Dr;Naples;FL;34102;USA\r\nEND:VCARD\r\n",
       {"|Dana|Whitfield||1420 Seagrape Dr Apt 4B|Naples|FL|34102|3055550122|3055550123|"
        "Home Phone: +1-305-555-0121|"},
       ImportStop::none,
       {"line 1: values left out: ADR country",
        "line 1: a phone with no free field kept in a comment field"}},
      // A tel: URI's extension: the number in its field, the extension in a comment.
      {"a 4.0 work phone with an extension", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lee;Ann;;;\r\n"
       "TEL;VALUE=uri;TYPE=work:tel:+1-418-656-9254;ext=102\r\nEND:VCARD\r\n",
       {"|Ann|Lee|||||||4186569254|Phone 2 ext. 102|"}, ImportStop::none,
       {"line 1: a phone's extension kept in a comment field"}},
      // A group's label names the phone that finds no free field.
      {"a labelled phone with no free field", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nTEL;type=HOME:305-555-0147\r\n"
       "TEL;type=WORK:305-555-0148\r\nitem1.TEL:305-555-0150\r\n"
       "item1.X-ABLabel:_$!<Mobile>!$_\r\nitem2.TEL:305-555-0151\r\n"
       "item2.X-ABLabel:Boat\r\nEND:VCARD\r\n",
       {"|Ann|Lee||||||3055550147|3055550148|Mobile: 305-555-0150|Boat: 305-555-0151"},
       ImportStop::none, {"line 1: a phone with no free field kept in a comment field (2 times)"}},
      // The address book with a command line writes 3.0 or 4.0, the fax first, the extended
      // address in its own component, the WORK address first.
      {"khard's 3.0", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:o5d1rh1c1hrw71tbd6tosvqaiua51v3fem43\r\n"
       "ADR;TYPE=work:;;9 Harbor Way;Tampa;FL;33601;\r\n"
       "ADR;TYPE=home:;Apt 4B;1420 Seagrape Dr;Naples;FL;34102;USA\r\n"
       "CATEGORIES:Family,Friends\r\nFN:Ana N\xC3\xBA\xC3\xB1" "ez\r\n"
       "N:N\xC3\xBA\xC3\xB1" "ez;Ana;Q;;\r\nNOTE:line one\\nline two\r\nREV:20240101T120000Z\r\n"
       "TEL;TYPE=fax,home:305-555-0149\r\nTEL;TYPE=home,pref:305-555-0147\r\n"
       "TEL;TYPE=work,voice:305-555-0148\r\nTEL;TYPE=cell:305-555-0150\r\nEND:VCARD\r\n",
       {"Family,Friends|Ana|N\xA3\xA4" "ez|Q|1420 Seagrape Dr Apt 4B|Naples|FL|34102|3055550147|"
        "3055550148|line one|line two"},
       ImportStop::none,
       {"line 1: values left out: ADR country", "line 1: a second address left out",
        "line 1: a phone with no free field left out (2 times)"}},
      {"khard's 4.0", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nVERSION:4.0\r\nADR;TYPE=home:;Apt 4B;1420 Seagrape Dr;Naples;FL;34102;USA\r\n"
       "FN:Ana Lee\r\nN:Lee;Ana;;;\r\nTEL;TYPE=fax,home;VALUE=uri:tel:305-555-0149\r\n"
       "TEL;TYPE=home;VALUE=uri:tel:305-555-0146\r\n"
       "TEL;PREF=1;TYPE=home;VALUE=uri:tel:305-555-0147\r\nEND:VCARD\r\n",
       {"|Ana|Lee||1420 Seagrape Dr Apt 4B|Naples|FL|34102|3055550147|3055550146|"
        "Home Fax: 305-555-0149|"},
       ImportStop::none,
       {"line 1: values left out: ADR country",
        "line 1: a phone with no free field kept in a comment field"}},
      // The console address book writes cards with no VERSION, N of two components, bare types.
      {"abook's export", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nFN:Ana Mar\xC3\xAD" "a N\xC3\xBA\xC3\xB1" "ez\r\nN:N\xC3\xBA\xC3\xB1" "ez;Ana Mar\xC3\xAD" "a\r\n"
       "NICKNAME:ana\r\nADR:;Apt 4B;1420 Seagrape Dr;Naples;FL;34102;USA\r\n"
       "TEL;HOME:305-555-0147\r\nTEL;WORK:+1 305 555 0148\r\nTEL;FAX:305-555-0149\r\n"
       "TEL;CELL:305-555-0150\r\nEMAIL;PREF;INTERNET:ana@example.com\r\nEND:VCARD\r\n\r\n",
       {"|Ana Mar\xA1" "a|N\xA3\xA4" "ez||1420 Seagrape Dr Apt 4B|Naples|FL|34102|3055550147|"
        "3055550148|Mobile: 305-555-0150|Fax: 305-555-0149"},
       ImportStop::none,
       {"line 1: values left out: EMAIL, NICKNAME, ADR country (3 times)",
        "line 1: a phone with no free field kept in a comment field (2 times)"}},
      {"an extended address with no room beside the street", ExchangeFormat::vcf,
       "BEGIN:VCARD\nN:Lee;Ann\nADR;TYPE=home:PO Box 12;Suite 1200;1420 Seagrape Drive NW;Naples;FL;;\n"
       "END:VCARD\n",
       {"|Ann|Lee||1420 Seagrape Drive NW|Naples|FL|||||"}, ImportStop::none,
       {"line 1: an extended address or post office box left out: no room beside the street"}},
      // The export of an empty book is an empty file.
      {"an empty file", ExchangeFormat::vcf, "", {}, ImportStop::none, {}},
      {"blank lines only", ExchangeFormat::vcf, "\r\n \r\n\n", {}, ImportStop::none, {}},
  };
  // Counts in the messages are part of what is compared. For the mail program's card, one EMAIL
  // and the countries of both addresses make 3 times, so values of the address that was not chosen
  // count as well. In the case without a CHARSET, two name parts of the first card and one of the
  // third make 3; the plain ASCII Lee is not counted.
  for (const ImportCase& c : cases) Check(c);
}

// Every field a record can hold, at full width, with the characters each format escapes.
std::vector<AddressRecord> RoundTripRecords() {
  // The first record mixes quotes, commas, semicolons, a backslash, a leading blank and a trailing
  // tab, and its last name holds DB B1, two bytes that would also pass as a UTF-8 letter. The
  // second record is nearly empty: its zip code is not a number, and its second comment must come
  // back as the second although the first is blank.
  return {
      test::MakeRecord({{Field::deleteMark, ""},
                        {Field::category, "Fam\x82ly, \"near\"; a\\b"},
                        {Field::firstName, " Leading blank"},
                        {Field::lastName, "\xE1tra\xDB\xB1\xAB" + std::string(24, 'x')},
                        {Field::middleInitial, "Q"},
                        {Field::address, "1, Main; Street\t"},
                        {Field::city, std::string(30, 'c')},
                        {Field::state, "FL"},
                        {Field::zipCode, "331011234"},
                        {Field::phone1, "3055551234"},
                        {Field::phone2, "   5550100"},
                        {Field::comment1, std::string(35, '\x82')},
                        {Field::comment2, "second, \"quoted\""}}),
      test::MakeRecord({{Field::deleteMark, ""}, {Field::category, ""}, {Field::firstName, ""},
                        {Field::lastName, "Only"}, {Field::middleInitial, ""},
                        {Field::address, ""}, {Field::city, ""}, {Field::state, ""},
                        {Field::zipCode, "ABC"}, {Field::phone1, ""}, {Field::phone2, ""},
                        {Field::comment1, ""}, {Field::comment2, "c2 only"}}),
  };
}

// Import must undo export exactly and without a message, so a change to how one side quotes,
// escapes or converts text has to be matched on the other.
TEST_F(ExchangeImportTest, EveryFieldSurvivesExportThenImportInEachFormat) {
  const std::vector<AddressRecord> records = RoundTripRecords();
  for (const char* name : {"ROUND.ASC", "round.csv", "round.tsv", "round.vcf"}) {
    SCOPED_TRACE(name);
    WriteFile("FROM.ORK", test::BookBytes(records));
    BookFile from;
    from.Open("FROM.ORK");
    // FormatOfFileName gives an empty optional for an unknown extension, so a name added to this
    // list must have a known one.
    const ExchangeFormat format = *FormatOfFileName(name);
    ExportExchangeFile(from, from.RecordCount(), name, format, AscFieldSet::twelveFields);
    // The formats share one directory; a book left from the format before would make the record
    // count 4 instead of 2.
    std::filesystem::remove("INTO.ORK");
    BookFile into;
    into.Open("INTO.ORK");
    ImportResult result =
        ImportExchangeFile(name, format, AscFieldSet::twelveFields, into, 0);
    EXPECT_EQ(result.imported, 2);
    EXPECT_EQ(result.stop, ImportStop::none);
    EXPECT_EQ(result.messages, std::vector<std::string>{});
    // An assertion, because the loop below reads records 1 and 2 and must not run when they are
    // not there.
    ASSERT_EQ(into.RecordCount(), 2);
    for (int n = 1; n <= 2; ++n) {
      // Records in a book are numbered from 1 and the vector from 0, hence n - 1. The text
      // comparison comes first for a readable difference; the one after it compares the records
      // themselves, including what FieldsOf does not show.
      EXPECT_EQ(test::FieldsOf(into.Read(n)), test::FieldsOf(records[n - 1])) << "record " << n;
      EXPECT_EQ(into.Read(n), records[n - 1]) << "record " << n;
    }
  }
}

// Books whose bytes above 127 are line, block and shading characters, the pairs of them that
// spell UTF-8 letters by chance, or any byte from 128 to 255, come back byte for byte.
TEST_F(ExchangeImportTest, RandomHighByteBooksComeBackByteForByteInEachFormat) {
  // 24 seeds in four formats make 96 round trips. The last argument of RandomHighByteBook is true
  // for the even seeds, so both of its settings are covered 12 times.
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const std::vector<AddressRecord> records = test::RandomHighByteBook(seed, 4, seed % 2 == 0);
    for (const char* name : {"ROUND.ASC", "round.csv", "round.tsv", "round.vcf"}) {
      // Names the seed along with the file, so a failing book can be built again by itself.
      SCOPED_TRACE(std::string(name) + ", seed " + std::to_string(seed));
      WriteFile("FROM.ORK", test::BookBytes(records));
      BookFile from;
      from.Open("FROM.ORK");
      const ExchangeFormat format = *FormatOfFileName(name);
      ExportExchangeFile(from, from.RecordCount(), name, format, AscFieldSet::twelveFields);
      std::filesystem::remove("INTO.ORK");
      BookFile into;
      into.Open("INTO.ORK");
      const ImportResult result = ImportExchangeFile(name, format, AscFieldSet::twelveFields, into, 0);
      // Silence matters here as much as the bytes: a message about the codeset would mean the
      // import had doubts about the program's own export.
      EXPECT_EQ(result.messages, std::vector<std::string>{});
      ASSERT_EQ(into.RecordCount(), static_cast<int>(records.size()));
      for (int n = 1; n <= into.RecordCount(); ++n) EXPECT_EQ(into.Read(n), records[n - 1]) << n;
    }
  }
}

// CSV and vCard files of other programs: UTF-8 with or without a mark, UTF-16 with its mark,
// else Windows-1252; a UTF-8 file's stray bytes as Windows-1252, their lines named.
TEST_F(ExchangeImportTest, ForeignFilesAreReadInTheirCodeset) {
  const std::string header = "First Name,Last Name\r\n";
  // Widens ASCII by pairing each character with a zero byte, so it cannot produce é or ü; those
  // are added by hand below. The result starts with a byte-order mark, which is why pieces joined
  // on later drop their first two bytes with substr(2).
  auto utf16 = [](const std::string& ascii, bool little) {
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : ascii) {
      // The braces matter: they make a string of the two characters listed, while parentheses
      // would take the first argument as a length. J comes out as 4A 00 in little-endian order and
      // as 00 4A in big-endian.
      out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
  };
  // "José Müller" and "Zoë" in UTF-16LE: é is E9 00, ü FC 00, ë EB 00.
  std::string josé16 = utf16(header + "Jos", true) + std::string("\xE9\0", 2) +
                       utf16(",M", true).substr(2) + std::string("\xFC\0", 2) +
                       utf16("ller\r\n", true).substr(2);
  // A CSV or vCard with no valid UTF-8 among its high bytes is read wholly as Windows-1252, with
  // one message for the file. Where valid letters stand beside a stray byte, the file stays UTF-8
  // and only that byte is read as Windows-1252. An .asc follows another rule: C8 BC and DB B1 are
  // well-formed UTF-8, but for letters code page 437 lacks, so its bytes are kept as they are.
  const ImportCase cases[] = {
      {"Windows-1252 (and Latin-1) text", ExchangeFormat::csv,
       header + "Jos\xE9,M\xFCller\r\n\x93" "Bo\x94,\xC6sop\r\n",
       {"|Jos\x82|M\x81ller|||||||||", "|\"Bo\"|\x92sop|||||||||"}, ImportStop::none,
       {"the text is not UTF-8 and has no byte-order mark: read as Windows-1252"}},
      {"UTF-16 with its mark, little-endian", ExchangeFormat::csv, josé16,
       {"|Jos\x82|M\x81ller|||||||||"}, ImportStop::none, {}},
      {"UTF-16 with its mark, big-endian", ExchangeFormat::csv,
       utf16(header + "Ann,Lee\r\n", false), {"|Ann|Lee|||||||||"}, ImportStop::none, {}},
      {"UTF-8 without a mark", ExchangeFormat::csv, header + "Jos\xC3\xA9,Z\xC3\xBC\r\n",
       {"|Jos\x82|Z\x81|||||||||"}, ImportStop::none, {}},
      {"UTF-8 but for a stray byte", ExchangeFormat::csv,
       header + "Jos\xC3\xA9,Lee\r\nJos\xE9,Day\r\nZo\xC3\xAB,Fox\r\n",
       {"|Jos\x82|Lee|||||||||", "|Jos\x82|Day|||||||||", "|Zo\x89|Fox|||||||||"},
       ImportStop::none, {"bytes that are not UTF-8 read as Windows-1252, on line 3"}},
      {"a vCard in Windows-1252", ExchangeFormat::vcf,
       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:M\xFCller;Jos\xE9;;;\r\nEND:VCARD\r\n",
       {"|Jos\x82|M\x81ller|||||||||"}, ImportStop::none,
       {"the text is not UTF-8 and has no byte-order mark: read as Windows-1252"}},
      // ORBECK's own .ASC whose high bytes are line and block characters that spell UTF-8.
      {"box pairs of code page 437", ExchangeFormat::asc,
       "\"\xC8\xBC \xDB\xB1\",\"\xC3\xB4\xDC\xB0\"\r\n",
       {"\xC8\xBC \xDB\xB1|\xC3\xB4\xDC\xB0||||||||||"}, ImportStop::none, {}},
      {"a header and no record", ExchangeFormat::csv, header, {}, ImportStop::none, {}},
  };
  for (const ImportCase& c : cases) Check(c);
}

// The export of an empty book imports back as no record, and without a word.
TEST_F(ExchangeImportTest, AnEmptyBooksExportImportsBackAsNoRecordInEachFormat) {
  // A .csv with no header line is refused, so for this to pass the export has to write the header
  // even when there are no records.
  for (const char* name : {"EMPTY.ASC", "empty.csv", "empty.tsv", "empty.vcf"}) {
    SCOPED_TRACE(name);
    // A book of no records is a file of no bytes.
    WriteFile("FROM.ORK", "");
    BookFile from;
    from.Open("FROM.ORK");
    const ExchangeFormat format = *FormatOfFileName(name);
    ExportExchangeFile(from, 0, name, format, AscFieldSet::twelveFields);
    std::filesystem::remove("INTO.ORK");
    BookFile into;
    into.Open("INTO.ORK");
    const ImportResult result = ImportExchangeFile(name, format, AscFieldSet::twelveFields, into, 0);
    EXPECT_EQ(result.imported, 0);
    EXPECT_EQ(result.stop, ImportStop::none);
    EXPECT_EQ(result.messages, std::vector<std::string>{});
    EXPECT_EQ(into.RecordCount(), 0);
  }
}

// A .tsv is written with tabs, quoted only where a tab, quote or line end needs it; ORBECK's
// blank record comes back where another follows it, and at the end of the file is reported.
TEST_F(ExchangeImportTest, BlankRecordsComeBackBetweenRecordsInCsvAndTsv) {
  const AddressRecord blank = test::FilledRecord({});
  const std::vector<AddressRecord> records = {
      test::FilledRecord({{Field::firstName, "Ann"}, {Field::lastName, "Lee"},
                          {Field::comment1, "1,5 km\t"}}),
      blank, test::FilledRecord({{Field::firstName, "Bo"}}), blank};
  WriteFile("FROM.ORK", test::BookBytes(records));
  BookFile from;
  from.Open("FROM.ORK");
  ExportExchangeFile(from, from.RecordCount(), "out.tsv", ExchangeFormat::tsv,
                     AscFieldSet::twelveFields);
  // Pins the exact bytes. The comment is quoted for its tab and not for its comma, which has no
  // special meaning here, and a blank record is eleven tabs and a line end.
  EXPECT_EQ(ReadFile("out.tsv"),
            "Category\tFirst Name\tLast Name\tMiddle Initial\tAddress\tCity\tState\tZip Code\t"
            "Home Phone\tWork Phone\tComment 1\tComment 2\r\n"
            "\tAnn\tLee\t\t\t\t\t\t\t\t\"1,5 km\t\"\t\r\n"
            "\t\t\t\t\t\t\t\t\t\t\t\r\n"
            "\tBo\t\t\t\t\t\t\t\t\t\t\r\n"
            "\t\t\t\t\t\t\t\t\t\t\t\r\n");
  for (const char* name : {"out.csv", "out.tsv"}) {
    SCOPED_TRACE(name);
    const ExchangeFormat format = *FormatOfFileName(name);
    // The .tsv was already written above and its bytes checked, so that same file is imported;
    // only the .csv still has to be exported.
    if (format == ExchangeFormat::csv) {
      ExportExchangeFile(from, from.RecordCount(), name, format, AscFieldSet::twelveFields);
    }
    std::filesystem::remove("INTO.ORK");
    BookFile into;
    into.Open("INTO.ORK");
    const ImportResult result = ImportExchangeFile(name, format, AscFieldSet::twelveFields, into, 0);
    EXPECT_EQ(result.messages, std::vector<std::string>{
                                   "line 5: a row of empty cells at the end of the file skipped"});
    // Three of the four records return. The loop then compares record 2 as well, which proves that
    // the blank one kept its place between Ann and Bo.
    ASSERT_EQ(into.RecordCount(), 3);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(into.Read(n), records[n - 1]) << n;
  }
}

// Rows of empty cells read ahead still count as what the file holds when the book fills.
TEST_F(ExchangeImportTest, TheRowsReadAheadAreReportedWhenTheBookFills) {
  // Any book left under this name goes first, so the file's size below is set from nothing.
  std::filesystem::remove("TEST.ORK");
  WriteFile("TEST.ORK", "");
  // Growing the file gives a book two records short of full without writing them one by one; the
  // added space reads as zero bytes. The product is worked out in uintmax_t, the type resize_file
  // takes for a size.
  std::filesystem::resize_file("TEST.ORK", std::uintmax_t{kMaxRecords - 2} * kRecordSize);
  WriteFile("in.csv", "First Name\nAnn\n,\n,\nBo\n");
  BookFile book;
  book.Open("TEST.ORK");
  const ImportResult result = ImportExchangeFile("in.csv", ExchangeFormat::csv,
                                                 AscFieldSet::twelveFields, book, kMaxRecords - 2);
  // Ann and one empty row: an empty row with a filled one after it counts as a record.
  EXPECT_EQ(result.imported, 2);
  EXPECT_EQ(result.stop, ImportStop::bookFull);
  EXPECT_EQ(result.messages,
            std::vector<std::string>{"line 4: the book is full: 32767 records"});
}

// Only the extension of the last path component counts: "dir.x/B.CSV" is a .csv, while
// "dir.csv/name" has no extension at all.
TEST(FormatOfFileName, TakesTheExtensionInAnyCase) {
  EXPECT_EQ(FormatOfFileName("a.asc"), ExchangeFormat::asc);
  EXPECT_EQ(FormatOfFileName("dir.x/B.CSV"), ExchangeFormat::csv);
  EXPECT_EQ(FormatOfFileName("c.VcF"), ExchangeFormat::vcf);
  EXPECT_EQ(FormatOfFileName("d.Tsv"), ExchangeFormat::tsv);
  EXPECT_EQ(FormatOfFileName("dir.csv/name"), std::nullopt);
  EXPECT_EQ(FormatOfFileName("plain"), std::nullopt);
  EXPECT_EQ(FormatOfFileName("x.txt"), std::nullopt);
}

// The name --format takes: a row's name alone, in any letter case.
TEST(FormatOfName, TakesARowsNameInAnyCase) {
  EXPECT_EQ(FormatOfName("asc"), ExchangeFormat::asc);
  EXPECT_EQ(FormatOfName("CSV"), ExchangeFormat::csv);
  EXPECT_EQ(FormatOfName("vCf"), ExchangeFormat::vcf);
  // None of these is a bare row name: a dot, a slash or a whole file name is not stripped off, and
  // the empty name matches no row.
  for (const char* name : {"", ".csv", "csv/", "x.vcf", "txt", "vcard"}) {
    EXPECT_EQ(FormatOfName(name), std::nullopt) << name;
  }
}

}  // namespace
}  // namespace orbeck
