#include "platform/text/codeset.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <stdexcept>
#include <strings.h>

namespace orbeck {

namespace {

// glibc transliterates by the rules of the calling thread's LC_CTYPE, and its C and POSIX
// locales know almost none (é becomes ? where C.UTF-8 gives e). Conversions use the rules of
// C.UTF-8 whatever the user's locale, when the system has it.
locale_t TransliterationLocale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  return locale;
}

// Selects the transliteration locale for the calling thread while it lives.
class TransliterationScope {
 public:
  TransliterationScope() {
    if (locale_t locale = TransliterationLocale()) previous_ = uselocale(locale);
  }
  ~TransliterationScope() {
    if (previous_) uselocale(previous_);
  }
  TransliterationScope(const TransliterationScope&) = delete;
  TransliterationScope& operator=(const TransliterationScope&) = delete;

 private:
  locale_t previous_ = static_cast<locale_t>(0);
};

}  // namespace

struct CodesetConverter::Handle {
  iconv_t cd;
  ~Handle() { iconv_close(cd); }
};

CodesetConverter::CodesetConverter(std::string_view to, std::string_view from) {
  const std::string target = std::string(to) + "//TRANSLIT";
  iconv_t cd = iconv_open(target.c_str(), std::string(from).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::invalid_argument("no conversion from " + std::string(from) + " to " +
                                std::string(to));
  }
  handle_.reset(new Handle{cd});
}

CodesetConverter::~CodesetConverter() = default;
CodesetConverter::CodesetConverter(CodesetConverter&&) noexcept = default;
CodesetConverter& CodesetConverter::operator=(CodesetConverter&&) noexcept = default;

std::string CodesetConverter::Convert(std::string_view text) const {
  const TransliterationScope rules;
  iconv(handle_->cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial shift state
  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* next = buffer;
    std::size_t outLeft = sizeof buffer;
    std::size_t result = iconv(handle_->cd, &in, &inLeft, &next, &outLeft);
    out.append(buffer, static_cast<std::size_t>(next - buffer));
    if (result != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    // EILSEQ: a character with no form in the target even transliterated, or a byte that is
    // not valid in the source; EINVAL: an incomplete sequence at the end. Either way one '?'
    // stands for the byte, and the conversion goes on after it.
    out.push_back('?');
    ++in;
    --inLeft;
  }
  char* next = buffer;
  std::size_t outLeft = sizeof buffer;
  iconv(handle_->cd, nullptr, nullptr, &next, &outLeft);  // any closing shift sequence
  out.append(buffer, static_cast<std::size_t>(next - buffer));
  return out;
}

Cp437ToCodeset::Cp437ToCodeset(std::string_view to) {
  const CodesetConverter converter(to, "IBM437");
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const std::string text = converter.Convert(std::string_view(&byte, 1));
    itself_[b] = text.size() == 1 && text[0] == byte;
    start_[b] = static_cast<std::uint16_t>(bytes_.size());
    bytes_ += text;
  }
  start_[256] = static_cast<std::uint16_t>(bytes_.size());
  keepsPrintableAscii_ =
      std::all_of(itself_.begin() + 32, itself_.begin() + 127, [](bool itself) { return itself; });
}

void Cp437ToCodeset::Append(std::string& out, std::string_view cp437) const {
  std::size_t i = 0;
  while (i < cp437.size()) {
    std::size_t run = i;
    while (run < cp437.size() && itself_[static_cast<unsigned char>(cp437[run])]) ++run;
    out.append(cp437.substr(i, run - i));
    if (run == cp437.size()) break;
    const auto byte = static_cast<unsigned char>(cp437[run]);
    out.append(bytes_, start_[byte], start_[byte + 1] - start_[byte]);
    i = run + 1;
  }
}

std::string Cp437ToCodeset::Convert(std::string_view cp437) const {
  std::string out;
  out.reserve(cp437.size());
  Append(out, cp437);
  return out;
}

std::string UserLocaleCodeset() {
  std::setlocale(LC_ALL, "");
  return nl_langinfo(CODESET);
}

bool IsUtf8Codeset(std::string_view codeset) {
  return strcasecmp(std::string(codeset).c_str(), "UTF-8") == 0 ||
         strcasecmp(std::string(codeset).c_str(), "UTF8") == 0;
}

std::size_t Utf8SequenceLength(std::string_view text, char32_t* code) {
  if (text.empty()) return 0;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length;
  char32_t value;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  if (length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (!IsUtf8Continuation(text[k])) return 0;
    value = (value << 6) | (static_cast<unsigned char>(text[k]) & 0x3F);
  }
  const char32_t smallest = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  if (code != nullptr) *code = value;
  return length;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace orbeck
