#include "core/configuration.h"

#include <algorithm>
#include <optional>

#include "core/address_record.h"
#include "core/program.h"
#include "platform/screen/console.h"
#include "platform/failure.h"
#include "platform/files/file_system.h"
#include "platform/files/text_reader.h"

namespace orbeck {
namespace {

constexpr const char* kConfigFile = "ORBECK.CFG";
constexpr std::size_t kMaxBookName = 8;

// A book name is at most eight characters of a DOS file name: the extension is always .ORK, a
// "/" would reach into another directory, and a control byte would go raw into the file name
// and every message that names it. Returns the fault's wording after "Name ... ", or nothing.
const char* BookNameFault(const std::string& name) {
  if (name.find('.') != std::string::npos) return "can't have a period";
  if (name.find('/') != std::string::npos) return "can't have a /";
  if (std::any_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 32 || c == 127;
      })) {
    return "holds a control character";
  }
  return nullptr;
}

}  // namespace

std::string CommandLineText(const std::vector<std::string>& args) {
  std::string text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) text += ' ';
    text += args[i];
  }
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  return UpperAscii(text);
}

namespace {

// The four items of ORBECK.CFG, as they stand in the file.
struct ConfigurationItems {
  std::string areaCode;
  std::string commDevice;
  std::string book;
  std::string exportAllFields;
};

bool ConfigurationFileExists() { return FileExists(std::string(kConfigFile) + '\0') == 0; }

ConfigurationItems ReadItems() {
  TextReader file = TextReader::Open(kConfigFile);
  // Some editors begin a UTF-8 file with a byte-order mark.
  file.SkipByteOrderMark();
  auto readItem = [&file] {
    // The reader's own failure for a short file cannot say which file it was.
    if (file.AtEnd()) throw PlatformFailure(std::string("Input past end of file: ") + kConfigFile);
    // A file written on Linux ends its lines with a line feed alone; that ends an item too.
    return file.ReadListItem(true);
  };
  ConfigurationItems items;
  items.areaCode = readItem();
  items.commDevice = readItem();
  items.book = readItem();
  items.exportAllFields = readItem();
  return items;
}

void CheckCommandLineName(const std::string& name) {
  if (name.size() > kMaxBookName) {
    throw ConfigurationError("Name on command line was too long. 8 characters max!");
  }
  if (const char* fault = BookNameFault(name)) {
    throw ConfigurationError(std::string("Name on command line ") + fault);
  }
}

// The checks of the items in order; the book's name only when it is the book opened.
void CheckItems(const ConfigurationItems& items, bool bookUsed) {
  if (items.areaCode.size() != 3) {
    throw ConfigurationError("First line in ORBECK.CFG should be 3 numbers");
  }
  if (items.commDevice.empty() || items.commDevice.back() != ':') {
    throw ConfigurationError("Comm Port parameter in ORBECK.CFG missing colen");
  }
  if (!bookUsed) return;
  if (items.book.size() > kMaxBookName) {
    throw ConfigurationError("Name of default address book in ORBECK.CFG entered incorrectly");
  }
  if (const char* fault = BookNameFault(items.book)) {
    throw ConfigurationError(std::string("Name of address book in ORBECK.CFG ") + fault);
  }
}

}  // namespace

void ReadConfiguration(Program& program, const std::string& commandLine) {
  if (!ConfigurationFileExists()) {
    throw ConfigurationMissing("Unable to locate config file ORBECK.CFG");
  }
  ConfigurationItems items = ReadItems();
  if (!commandLine.empty()) {
    CheckCommandLineName(commandLine);
    items.book = commandLine;
  }
  CheckItems(items, commandLine.empty());
  program.config = {items.areaCode, items.commDevice, items.exportAllFields};
  program.bookFileName = UpperAscii(items.book) + ".ORK";
}

std::optional<std::string> BookFileOfPath(const std::string& book) {
  const auto slash = book.rfind('/');
  const std::string last = book.substr(slash == std::string::npos ? 0 : slash + 1);
  const bool ork = last.size() > 4 && UpperAscii(last.substr(last.size() - 4)) == ".ORK";
  if (slash == std::string::npos && !ork) return std::nullopt;
  if (ork) return book;
  if (last.empty() || last.find('.') != std::string::npos) {
    throw ConfigurationError("'" + book + "' is no book: the name of a book's file ends in .ORK");
  }
  return book.substr(0, slash + 1) + UpperAscii(last) + ".ORK";
}

void ReadVerbConfiguration(Program& program, const std::string& book) {
  const bool hasFile = ConfigurationFileExists();
  if (!hasFile && book.empty()) {
    throw ConfigurationMissing("no BOOK given, and no ORBECK.CFG here to name one");
  }
  ConfigurationItems items;
  if (hasFile) items = ReadItems();
  const std::optional<std::string> path = BookFileOfPath(book);
  const std::string name = CommandLineText({book});
  if (!path && !name.empty()) CheckCommandLineName(name);
  if (hasFile) {
    CheckItems(items, book.empty());
    program.config = {items.areaCode, items.commDevice, items.exportAllFields};
  } else {
    program.config = {};
    program.config.exportAllFields = "YES";
    program.config.defaults = true;
  }
  program.bookFileName = path ? *path : UpperAscii(name.empty() ? items.book : name) + ".ORK";
}

void FatalError(Console& console, std::string_view message) {
  console.ClearScreen();
  console.Beep();
  console.SetColor(4, 0);
  console.PrintAt(10, 10, "ERROR: ");
  console.SetColor(11, 0);
  console.PrintLine(message);
}

}  // namespace orbeck
