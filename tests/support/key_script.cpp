#include "support/key_script.h"

#include <map>

namespace orbeck::test {

std::string KeyName(int code) {
  static const std::map<int, const char*> names = {
      {key::kBackspace, "Backspace"}, {key::kTab, "Tab"},       {key::kEnter, "Enter"},
      {key::kEsc, "Esc"},             {key::kCtrlBackspace, "Ctrl+Backspace"},
      {key::kShiftTab, "Shift+Tab"},  {key::kF1, "F1"},         {key::kHome, "Home"},
      {key::kUp, "Up"},               {key::kPgUp, "PgUp"},     {key::kLeft, "Left"},
      {key::kRight, "Right"},         {key::kEnd, "End"},       {key::kDown, "Down"},
      {key::kPgDn, "PgDn"},           {key::kIns, "Ins"},       {key::kDel, "Del"},
      {key::kCtrlEnd, "Ctrl+End"},    {key::kCtrlHome, "Ctrl+Home"}};
  auto it = names.find(code);
  if (it != names.end()) return std::to_string(code) + " (" + it->second + ")";
  if (code >= 32 && code < 127) return std::string("'") + static_cast<char>(code) + "'";
  return std::to_string(code);
}

std::string ScriptText(const KeyScript& keys) {
  std::string out;
  for (int code : keys) out += (out.empty() ? "" : " ") + KeyName(code);
  return out;
}

}  // namespace orbeck::test
