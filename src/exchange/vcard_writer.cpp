#include "exchange/vcard_writer.h"

#include <utility>

#include "exchange/field_text.h"

namespace orbeck {
namespace {

constexpr std::size_t kFoldAt = 75;  // bytes of a line before it is folded (RFC 2426)

// How a byte of a field is written into a text value. Most bytes are plain and are copied in
// runs; the others are rare.
enum class ByteKind : unsigned char { plain, escaped, lineBreak, dropped, blank, high };

constexpr std::array<ByteKind, 256> kByteKinds = [] {
  std::array<ByteKind, 256> kinds{};
  for (char c : {'\\', ',', ';'}) kinds[static_cast<unsigned char>(c)] = ByteKind::escaped;
  kinds['\n'] = ByteKind::lineBreak;
  kinds['\r'] = ByteKind::dropped;
  kinds['\0'] = ByteKind::blank;  // zero bytes and Ctrl-Z, which the screen shows as blanks
  kinds['\x1a'] = ByteKind::blank;
  for (int byte = 128; byte < 256; ++byte) kinds[byte] = ByteKind::high;
  return kinds;
}();

// Appends code page 437 field text as a text value, in one pass: zero bytes and Ctrl-Z as
// blanks, the backslash escapes \\ \, \; and a line break as \n, a CR left out. The runs of
// plain bytes between are appended whole, and only the bytes above 127 go through the code
// page's conversion: the rest is the same in UTF-8. A hash, when given, takes the value as a
// reader reads it back (its escapes resolved) in the same pass; the caller ends the value. The
// hash is taken along in a copy of its own, which stays in a register through the pass.
void AppendTextValue(std::string& out, std::string_view field, const ExchangeText& text,
                     ContentHash* hash = nullptr) {
  auto kind = [&field](std::size_t i) { return kByteKinds[static_cast<unsigned char>(field[i])]; };
  ContentHash taken = hash != nullptr ? *hash : ContentHash();
  auto add = [hash, &taken](auto written) {
    if (hash != nullptr) taken.Add(written);
  };
  std::size_t from = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (kind(i) == ByteKind::plain) {
      add(field[i]);
      continue;
    }
    out.append(field, from, i - from);
    switch (kind(i)) {
      case ByteKind::escaped:
        out += '\\';
        out += field[i];
        add(field[i]);
        break;
      case ByteKind::lineBreak:
        out += "\\n";
        add('\n');
        break;
      case ByteKind::blank:
        out += ' ';
        add(' ');
        break;
      case ByteKind::high: {
        std::size_t end = i + 1;
        while (end < field.size() && kind(end) == ByteKind::high) ++end;
        const std::size_t converted = out.size();
        out += text.ToUtf8(field.substr(i, end - i));
        add(std::string_view(out).substr(converted));
        i = end - 1;
        break;
      }
      case ByteKind::plain:
      case ByteKind::dropped:
        break;
    }
    from = i + 1;
  }
  out.append(field, from);
  if (hash != nullptr) *hash = taken;
}

}  // namespace

void EndContentLine(std::string& out, std::size_t start) {
  std::size_t limit = kFoldAt;
  while (out.size() - start > limit) {
    std::size_t cut = start + limit;
    while (cut > start + 1 && IsUtf8Continuation(out[cut])) --cut;
    out.insert(cut, "\r\n ");
    start = cut + 3;
    limit = kFoldAt - 1;
  }
  out += "\r\n";
}


namespace {

// Appends a text value that ends a value of the UID's hash.
void AppendHashed(std::string& out, std::string_view value, const ExchangeText& text,
                  ContentHash* hash) {
  AppendTextValue(out, value, text, hash);
  if (hash != nullptr) hash->EndValue();
}

}  // namespace

CardFieldTexts::CardFieldTexts(const AddressRecord& record) : record_(record) {
  for (const FieldInfo& info : kFields) {
    std::string_view field = record.TrimmedView(info.field);
    if (!field.empty() && ShownAsBlank(field.back())) field = WithoutShownTrailingBlanks(field);
    shown_[static_cast<std::size_t>(info.field)] = field;
  }
  zip_ = ZipText(ShownText(record.Raw(Field::zipCode)));
}

bool CardFieldTexts::HasAddress() const {
  return !Blank(Field::address) || !Blank(Field::city) || !Blank(Field::state) || !zip_.empty();
}

void AppendNameValue(std::string& out, const CardFieldTexts& fields, const ExchangeText& text,
                     ContentHash* hash) {
  AppendHashed(out, fields[Field::lastName], text, hash);
  out += ';';
  AppendHashed(out, fields[Field::firstName], text, hash);
  out += ';';
  AppendHashed(out, fields[Field::middleInitial], text, hash);
  out += ";;";
}

void AppendFormattedNameValue(std::string& out, const CardFieldTexts& fields,
                              const ExchangeText& text) {
  const std::size_t formatted = out.size();
  AppendTextValue(out, fields[Field::firstName], text);
  for (auto [field, after] : {std::pair{Field::middleInitial, "."}, std::pair{Field::lastName, ""}}) {
    if (fields.Blank(field)) continue;
    if (out.size() > formatted) out += ' ';
    AppendTextValue(out, fields[field], text);
    out += after;
  }
}

void AppendAddressValue(std::string& out, const CardFieldTexts& fields, const ExchangeText& text,
                        ContentHash* hash) {
  out += ";;";
  for (Field field : {Field::address, Field::city, Field::state}) {
    AppendHashed(out, fields[field], text, hash);
    out += ';';
  }
  AppendHashed(out, fields.zip(), text, hash);
  out += ';';
}

void AppendPhoneValue(std::string& out, const CardFieldTexts& fields, Field phone,
                      const ExchangeText& text, ContentHash* hash) {
  AppendHashed(out, FormatPhone(ShownText(fields.record().Raw(phone))), text, hash);
}

void AppendCategoriesValue(std::string& out, const CardFieldTexts& fields,
                           const ExchangeText& text, ContentHash* hash) {
  AppendHashed(out, fields[Field::category], text, hash);
}

void AppendNoteValue(std::string& out, const CardFieldTexts& fields, const ExchangeText& text,
                     ContentHash* hash) {
  AppendTextValue(out, fields[Field::comment1], text, hash);
  if (!fields.Blank(Field::comment2)) {
    out += "\\n";
    if (hash != nullptr) hash->Add('\n');
    AppendTextValue(out, fields[Field::comment2], text, hash);
  }
  if (hash != nullptr) hash->EndValue();
}

std::string VCardUidOf(const AddressRecord& record, const ExchangeText& text) {
  VCardWriter writer(text);
  std::string card;
  return std::string(writer.Append(card, record));
}

std::string_view VCardWriter::Append(std::string& out, const AddressRecord& record) {
  // Each content line is written straight into body_, then folded where it must be; each value
  // is hashed as it is written.
  std::string& body = body_;
  body.clear();
  ContentHash hash;
  const CardFieldTexts fields(record);
  std::size_t start = 0;
  auto begin = [&body, &start](std::string_view name) {
    start = body.size();
    body += name;
  };
  auto end = [&body, &start] { EndContentLine(body, start); };

  begin("N:");
  AppendNameValue(body, fields, text_, &hash);
  end();
  begin("FN:");
  AppendFormattedNameValue(body, fields, text_);
  end();
  if (fields.HasAddress()) {
    begin("ADR;TYPE=HOME:");
    AppendAddressValue(body, fields, text_, &hash);
    end();
  } else {
    for (int i = 0; i < 4; ++i) hash.AddValue({});
  }
  for (auto [field, name] : {std::pair{Field::phone1, "TEL;TYPE=HOME:"},
                             std::pair{Field::phone2, "TEL;TYPE=WORK:"}}) {
    if (fields.Blank(field)) {
      hash.AddValue({});
      continue;
    }
    begin(name);
    AppendPhoneValue(body, fields, field, text_, &hash);
    end();
  }
  if (!fields.Blank(Field::category)) {
    begin("CATEGORIES:");
    AppendCategoriesValue(body, fields, text_, &hash);
    end();
  } else {
    hash.AddValue({});
  }
  if (!fields.Blank(Field::comment1) || !fields.Blank(Field::comment2)) {
    begin("NOTE:");
    AppendNoteValue(body, fields, text_, &hash);
    end();
  } else {
    hash.AddValue({});
  }
  body += "END:VCARD\r\n";

  uid_.clear();
  AppendUid(uid_, hash.value(), ++written_.Of(hash.value()));
  out += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:";
  out += uid_;
  out += "\r\n";
  out += body;
  return uid_;
}

}  // namespace orbeck
