#include "output/dialer.h"

#include <memory>
#include <string>
#include <string_view>

#include "core/address_record.h"
#include "core/main_screen.h"
#include "core/program.h"
#include "platform/platform.h"
#include "ui/color_attr.h"
#include "ui/edit_field.h"

namespace orbeck {
namespace {

// Shows the prompt at row 17 and takes a Y or N; Enter sets dialAnswer to the upper-cased
// entry, Esc leaves it as it was.
void AskYesNo(Program& program, Platform& platform, std::string_view prompt) {
  Console& console = platform.console();
  console.Locate(17, 40);
  console.PrintLine(prompt);
  std::string entry = " ";
  int col = 41 + static_cast<int>(prompt.size());
  if (EditField(platform, "YyNn", entry, 17, col, ColorAttr(5, 7), 1) > 0) {
    program.dialAnswer = UpperAscii(entry);
  }
}

// Builds dialString for the phone; false when a local number got neither Y nor N.
bool BuildDialString(Program& program, Platform& platform, std::string_view phone) {
  if (phone.substr(0, 3) != program.config.areaCode) {
    program.dialString = "ATDT1" + std::string(phone);
    return true;
  }
  AskYesNo(program, platform, "Local Dial 1 Number? :");
  std::string local(phone.substr(3));
  if (program.dialAnswer == "Y") {
    program.dialString = "ATDT1" + local;
  } else if (program.dialAnswer == "N") {
    program.dialString = "ATDT" + local;
  } else {
    return false;
  }
  return true;
}

// The line under the dial prompt that says what the dialer waits for.
constexpr ScreenPlace kDialStatus{16, 45};

int UpperKey(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

}  // namespace

void DialPhoneNumber(Program& program, Platform& platform, int which) {
  std::string_view phone = program.recordBuffer.Raw(which == 1 ? Field::phone1 : Field::phone2);
  Console& console = platform.console();
  // A field without a digit would dial "1" and blanks, a number nobody gave: it is refused as
  // the dial commands are in an empty book.
  if (phone.find_first_of("0123456789") == std::string_view::npos) {
    console.Beep();
    return;
  }
  if (!BuildDialString(program, platform, phone)) {
    ClearWorkArea(console);
    return;
  }
  ClearWorkArea(console);
  for (;;) {
    std::unique_ptr<SerialLine> device;
    try {
      device = platform.OpenSerial(program.config.commDevice);
      device->WriteLine(program.dialString);
    } catch (const DialCommandFailure& failure) {
      // The command said why, and the user may mend that and redial.
      ShowNotice(platform, kDialStatus, {{kNoticeBlink, "The number was not dialled:"}},
                 failure.what());
      ClearWorkArea(console);
    }
    console.Locate(kDialStatus.row, kDialStatus.col);
    console.SetColor(15, 0);
    console.PrintLine("[Q]=Quit - [R]=Redial");
    int key = 0;
    // Any key but Q or R is refused: the modem has the line already, so nothing is resent.
    for (;;) {
      auto polled = platform.PollKey();
      if (!polled) continue;
      key = UpperKey(*polled);
      if (key == 'Q' || key == 'R') break;
      console.Beep();
    }
    // A zero byte to the second serial port's data register before every close of the dial
    // device lets the modem take the same command again on a redial.
    platform.WritePortByte(kSecondSerialPortData, 0);
    device.reset();
    ClearWorkArea(console);
    if (key == 'Q') return;
    ShowNotice(platform, kDialStatus, {{kNoticePlain, "Waiting 2 seconds..."}});
    ClearWorkArea(console);
  }
}

}  // namespace orbeck
