#include "output/exchange_commands.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/book_file.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "exchange/asc_format.h"
#include "exchange/exchange_file.h"
#include "platform/files/file_system.h"
#include "platform/platform.h"
#include "platform/failure.h"
#include "ui/color_attr.h"
#include "ui/edit_field.h"

namespace orbeck {
namespace {

// Asks for the exchange file's name and sets asciiFileName to it, upper-cased, with ".ASC".
// False when the entry ends with Esc: the command then ends and touches no file.
bool AskFileName(Program& program, Platform& platform) {
  Console& console = platform.console();
  ClearWorkArea(console);
  console.Locate(3, 41);
  console.SetColor(14, 1);
  console.PrintLine("ASCII File Name: ");
  std::string entry(8, ' ');
  if (EditField(platform, kAllowedChars, entry, 3, 58, ColorAttr(9, 7), 1) <= 0) {
    ClearWorkArea(console);
    return false;
  }
  program.asciiFileName = UpperAscii(TrimTrailingBlanks(entry)) + ".ASC";
  return true;
}

// The exchange's notices take the place of its prompt: the texts, and a reason below them when
// there is one.
void ShowExchangeNotice(Platform& platform, std::initializer_list<NoticeText> texts,
                        std::string_view reason = {}) {
  ClearWorkArea(platform.console());
  ShowNotice(platform, kNotice, texts, reason);
  ClearWorkArea(platform.console());
}

// The import's report, one notice for each kind of value it did not store as it stands: a
// heading, and the report's line below it.
void ShowImportReport(Platform& platform, const std::vector<std::string>& messages) {
  for (const std::string& message : messages) {
    const bool extraItems = message.find("extra items ignored") != std::string::npos;
    ClearWorkArea(platform.console());
    ShowNotice(platform, kNotice,
               {{kNoticePlain, extraItems ? "Extra items on a line were ignored"
                                          : "Not every value stored as it stands:"}},
               message);
  }
  ClearWorkArea(platform.console());
}

// The .ASC field set the configuration asks for, or a notice and nothing when it asks for
// neither.
std::optional<AscFieldSet> ConfiguredFieldSet(const Program& program, Platform& platform) {
  auto fields = AscFieldSetOf(program.config.exportAllFields);
  if (!fields) {
    ShowExchangeNotice(platform, {{kNoticePlain, "ORBECK.CFG export setting not YES or NO"}});
  }
  return fields;
}

}  // namespace

void ExportAscii(Program& program, Platform& platform) {
  if (!AskFileName(program, platform)) return;
  auto fields = ConfiguredFieldSet(program, platform);
  if (!fields) return;

  // A file that cannot be written (a directory, a FIFO, a full disk, a planted link) ends the
  // export alone: the book is whole, so the program goes on.
  int reached = 0;  // the number of the record being written
  auto showCounter = [&] {
    if (reached > 0) ShowCounter(platform.console(), kCurrentRecordCounter, reached);
  };
  try {
    ExportExchangeFile(program.book, program.totalRecords, ResolveFileName(program.asciiFileName),
                       ExchangeFormat::asc, *fields, [&](int number) {
                         // The frame that ShowProgress may send shows the counter, which moves
                         // only at the steps: a look at the clock for every record cost a fifth
                         // of the export.
                         reached = number;
                         if (number % kCounterStep != 0) return;
                         showCounter();
                         platform.ShowProgress();
                       });
  } catch (const PlatformFailure& failure) {
    showCounter();
    ShowExchangeNotice(platform, {{kNoticeBlink, "The file cannot be written:"}}, failure.what());
    return;
  }
  showCounter();
  ClearWorkArea(platform.console());
}

void ImportAscii(Program& program, Platform& platform) {
  if (!AskFileName(program, platform)) return;
  if (FileExists(program.asciiFileName + '\0') == -1) {
    // The name blinks in light red.
    ShowExchangeNotice(platform, {{kNoticePlain, "ASCII File "},
                                  {kNoticeBlink, program.asciiFileName},
                                  {kNoticePlain, " not found"}});
    return;
  }
  auto fields = ConfiguredFieldSet(program, platform);
  if (!fields) return;

  // A file that cannot be read (a directory, a FIFO, a read error) ends the import alone: the
  // records appended so far are whole, so the program goes on. A failure to write the book is
  // not caught here.
  const int startRecord = program.currentRecord;
  const int startTotal = program.totalRecords;
  auto showCounters = [&](int imported) {
    ShowCounter(platform.console(), kCurrentRecordCounter, startRecord + imported);
    ShowCounter(platform.console(), kTotalRecordsCounter, startTotal + imported);
  };
  const ImportResult result = ImportExchangeFile(
      program.asciiFileName, ExchangeFormat::asc, *fields, program.book, startTotal,
      [&](int imported) {
        if (imported % kCounterStep != 0) return;
        showCounters(imported);
        platform.ShowProgress();
      });
  if (result.imported > 0) showCounters(result.imported);
  program.currentRecord = startRecord + result.imported;
  program.totalRecords = startTotal + result.imported;
  if (result.imported > 0) program.recordBuffer = program.book.Read(program.totalRecords);
  if (result.stop == ImportStop::unreadableFile) {
    ShowExchangeNotice(platform, {{kNoticeBlink, "The file cannot be read:"}},
                       result.messages.back());
  } else if (result.stop == ImportStop::bookFull) {
    const std::string full = "Book is full: " + std::to_string(kMaxRecords) + " records";
    ShowExchangeNotice(platform, {{kNoticePlain, full}});
  } else if (result.stop == ImportStop::damagedRecord) {
    ShowExchangeNotice(platform, {{kNoticePlain, "File ends inside quotes: not imported"}});
  } else if (!result.messages.empty()) {
    ShowImportReport(platform, result.messages);
  } else {
    ClearWorkArea(platform.console());
  }
  if (program.totalRecords != 0) program.currentRecord = 1;
}

}  // namespace orbeck
