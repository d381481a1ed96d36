/*
 * Names a script's keys in order, one blank between them; empty for none.
 */
#include "support/key_script.h"

#include "platform/keys/key_decoder.h"

namespace orbeck::test {

std::string ScriptText(const KeyScript& keys) {
  std::string out;
  for (int code : keys) out += (out.empty() ? "" : " ") + KeyName(code);
  return out;
}

}  // namespace orbeck::test
