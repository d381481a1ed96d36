#include "core/configuration.h"

#include <algorithm>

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

void ReadConfiguration(Program& program, const std::string& commandLine) {
  if (FileExists(std::string(kConfigFile) + '\0') != 0) {
    throw ConfigurationMissing("Unable to locate config file ORBECK.CFG");
  }
  TextReader file = TextReader::Open(kConfigFile);
  // Some editors begin a UTF-8 file with a byte-order mark.
  file.SkipByteOrderMark();
  auto readItem = [&file] {
    // The reader's own failure for a short file cannot say which file it was.
    if (file.AtEnd()) throw PlatformFailure(std::string("Input past end of file: ") + kConfigFile);
    // A file written on Linux ends its lines with a line feed alone; that ends an item too.
    return file.ReadListItem(true);
  };
  std::string areaCode = readItem();
  std::string commDevice = readItem();
  std::string book = readItem();
  std::string exportAllFields = readItem();

  if (!commandLine.empty()) {
    if (commandLine.size() > kMaxBookName) {
      throw ConfigurationError("Name on command line was too long. 8 characters max!");
    }
    if (const char* fault = BookNameFault(commandLine)) {
      throw ConfigurationError(std::string("Name on command line ") + fault);
    }
    book = commandLine;
  }
  if (areaCode.size() != 3) {
    throw ConfigurationError("First line in ORBECK.CFG should be 3 numbers");
  }
  if (commDevice.empty() || commDevice.back() != ':') {
    throw ConfigurationError("Comm Port parameter in ORBECK.CFG missing colen");
  }
  if (book.size() > kMaxBookName) {
    throw ConfigurationError("Name of default address book in ORBECK.CFG entered incorrectly");
  }
  if (commandLine.empty()) {
    if (const char* fault = BookNameFault(book)) {
      throw ConfigurationError(std::string("Name of address book in ORBECK.CFG ") + fault);
    }
  }

  program.config = {areaCode, commDevice, exportAllFields};
  program.bookFileName = UpperAscii(book) + ".ORK";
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
