#pragma once

#include <string>

namespace orbeck::test {

// A pseudo-terminal standing in for a modem on a serial port: the program opens the slave as
// its device, the test reads what arrived on the master.
class PtyModem {
 public:
  PtyModem();
  ~PtyModem();
  PtyModem(const PtyModem&) = delete;
  PtyModem& operator=(const PtyModem&) = delete;

  const std::string& devicePath() const { return slavePath_; }

  // Every byte sent until no one holds the device open any more; empty and closed() false when
  // that does not happen within a few seconds.
  std::string ReadUntilClosed();
  bool closed() const { return closed_; }
  // Whether some process holds the device open right now.
  bool DeviceIsOpen() const;

 private:
  int master_ = -1;
  std::string slavePath_;
  bool closed_ = false;
};

}  // namespace orbeck::test
