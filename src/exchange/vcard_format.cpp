#include "exchange/vcard_format.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "exchange/exchange_file.h"
#include "exchange/import_report.h"
#include "platform/files/text_reader.h"

namespace orbeck {

// The properties a card is read from, and the two that bound it. Every line's name is looked
// up once, by its length and then the few names of that length.
// VERSION, PRODID and REV tell of the file, not of the person: no value of the person's is left
// out with them.
enum class VCardRecordReader::Property : unsigned char {
  other, begin, end, agent, n, fn, adr, tel, categories, note, uid, label, org, email, kind,
  showAs, file
};

namespace {

using Property = VCardRecordReader::Property;

Property PropertyOf(std::string_view name) {
  switch (name.size()) {
    case 1:
      return name[0] == 'N' ? Property::n : Property::other;
    case 2:
      return name == "FN" ? Property::fn : Property::other;
    case 3:
      if (name == "ADR") return Property::adr;
      if (name == "TEL") return Property::tel;
      if (name == "UID") return Property::uid;
      if (name == "ORG") return Property::org;
      if (name == "REV") return Property::file;
      return name == "END" ? Property::end : Property::other;
    case 4:
      if (name == "KIND") return Property::kind;
      return name == "NOTE" ? Property::note : Property::other;
    case 5:
      if (name == "EMAIL") return Property::email;
      if (name == "BEGIN") return Property::begin;
      return name == "AGENT" ? Property::agent : Property::other;
    case 6:
      return name == "PRODID" ? Property::file : Property::other;
    case 7:
      return name == "VERSION" ? Property::file : Property::other;
    case 9:
      return name == "X-ABLABEL" ? Property::label : Property::other;
    case 10:
      if (name == "X-ABSHOWAS") return Property::showAs;
      return name == "CATEGORIES" ? Property::categories : Property::other;
    default:
      return Property::other;
  }
}

// Whether the line is BEGIN:VCARD or END:VCARD, in any case.
enum class CardBound { none, begin, end };

CardBound BoundOf(const ContentLine& line, Property property) {
  const CardBound bound = property == Property::begin ? CardBound::begin
                          : property == Property::end ? CardBound::end
                                                      : CardBound::none;
  return bound != CardBound::none && SameWordInAnyCase(line.value, "VCARD") ? bound
                                                                            : CardBound::none;
}

// Adds the line to the kept card's properties.
void Keep(KeptCard& card, const ContentLine& line, std::string_view bytes) {
  CardProperty& property = card.properties.emplace_back();
  property.group = line.group;
  property.name = line.name;
  property.parameters = line.parameters;
  property.value = line.value;
  property.bytes = bytes;
}

}  // namespace

bool VCardRecordReader::Next(TextReader& file, const ExchangeText& text, AddressRecord& record,
                             ImportLog& log) {
  if (!ReadCard(file, text, log)) return false;
  text_ = &text;
  uidPhones_ = UidPhonesOf(card_);
  ReadContact(card_, contact_);
  contact_.lineBreaks = lineBreaks_;
  const StoredContact stored = StoreContact(record, contact_, log);
  if (keeping_) {
    kept_.record = record;
    auto property = [this](std::optional<std::size_t> at, auto sourceOf) {
      return at ? std::optional(sourceOf(*at)) : std::nullopt;
    };
    kept_.address = property(stored.address, [this](std::size_t i) { return contact_.addresses[i].source; });
    for (std::size_t slot : {0, 1}) {
      kept_.phones[slot] = property(stored.phones[slot], [this](std::size_t i) { return contact_.phones[i].source; });
    }
  }
  return true;
}

void VCardRecordReader::KeepCards(std::string_view source) {
  lines_.KeepBytesOf(source);
  keeping_ = true;
}

bool VCardRecordReader::CardKeepsItsUid() const {
  return uidPhones_ && CardGivesItsUid(card_, *uidPhones_, *text_);
}

const CodesetConverter* VCardRecordReader::ConverterFrom(std::string_view charset) {
  auto known = std::find_if(converters_.begin(), converters_.end(),
                            [&](const CharsetConverter& c) { return c.charset == charset; });
  if (known == converters_.end()) {
    CharsetConverter made{std::string(charset), std::nullopt};
    try {
      made.converter.emplace("UTF-8", charset);
    } catch (const std::invalid_argument&) {
      // A code set iconv does not know: the value's is guessed.
    }
    known = converters_.insert(converters_.end(), std::move(made));
  }
  return known->converter ? &*known->converter : nullptr;
}

void VCardRecordReader::ToRecordText(std::string& value, bool quotedPrintable,
                                     std::string_view charset, TextCodeset fileCodeset,
                                     const ExchangeText& text, ImportLog& log) {
  if (!quotedPrintable) {
    const std::string_view converted = text.FromFile(value, fileCodeset, value_, log, card_.line);
    if (converted.data() != value.data()) value.assign(converted);
    return;
  }
  DecodeQuotedPrintable(value);
  if (!HoldsAnyByte(value, [](unsigned char c) { return c >= 128; })) return;
  // The bytes are in the CHARSET the line names; without one iconv knows they are taken as
  // UTF-8 when they are valid UTF-8, else as Windows-1252 (which holds Latin-1's letters), and
  // the guess is reported. Text of another code set goes through UTF-8, to be transliterated
  // as a UTF-8 file's.
  const CodesetConverter* converter = nullptr;
  bool utf8 = IsUtf8Codeset(charset);
  if (!utf8 && !charset.empty()) converter = ConverterFrom(charset);
  if (!utf8 && converter == nullptr) {
    utf8 = IsValidUtf8(value);
    if (!utf8) converter = ConverterFrom("WINDOWS-1252");
    log.Note(std::string("quoted-printable text with no known CHARSET read as ") +
                 (utf8 ? "UTF-8" : "Windows-1252"),
             card_.line);
  }
  if (!utf8) value = converter->Convert(value);
  const std::string_view converted = text.FromFile(value, TextCodeset::utf8, value_, log, card_.line);
  if (converted.data() != value.data()) value.assign(converted);
}

void VCardRecordReader::TakeValue(const ContentLine& parsed, Property property, std::size_t at,
                                  TextCodeset fileCodeset, const ExchangeText& text,
                                  ImportLog& log) {
  CardValues& card = card_;
  const ContentParameters& parameters = parameters_.Of(parsed.parameters);
  // Most values need no conversion: the file is in code page 437, or the value in ASCII.
  const bool converted = parameters.quotedPrintable ||
                         !ExchangeText::PassesUnconverted(parsed.value, fileCodeset);
  auto toRecordText = [&](std::string& value) {
    if (converted) {
      ToRecordText(value, parameters.quotedPrintable, parameters.charset, fileCodeset, text, log);
    }
  };
  // Only an escape (\n) or a quoted-printable value gives a value a line break: a logical
  // line holds none. The note's are looked for whatever the contact says.
  auto mayBreak = [&](bool escaped) {
    if (property != Property::note) {
      lineBreaks_ = lineBreaks_ || escaped || parameters.quotedPrintable;
    }
  };
  auto unescaped = [&](std::string& value) {
    mayBreak(Unescape(parsed.value, value));
    toRecordText(value);
  };
  auto components = [&](StructuredValue& into) {
    into.Assign(parsed.value);
    mayBreak(into.escaped);
    if (converted) into.ConvertEach(toRecordText);
  };
  switch (property) {
    case Property::n:
      card.hasName = true;
      components(card.name);
      break;
    case Property::fn:
      unescaped(card.formattedName);
      break;
    case Property::adr: {
      if (card.addressCount == card.addresses.size()) card.addresses.emplace_back();
      CardValues::Address& address = card.addresses[card.addressCount++];
      address.property = at;
      components(address.parts);
      address.group = UpperAscii(parsed.group);
      address.types = parameters.types;
      break;
    }
    case Property::tel: {
      if (card.phoneCount == card.phones.size()) card.phones.emplace_back();
      CardValues::Phone& phone = card.phones[card.phoneCount++];
      phone.property = at;
      unescaped(phone.value);
      phone.value = VCardPhoneText(phone.value);
      phone.group = UpperAscii(parsed.group);
      phone.types = parameters.types;
      break;
    }
    case Property::categories:
      unescaped(card.categories);
      break;
    case Property::note:
      unescaped(card.note);
      break;
    case Property::uid:
      card.uid.assign(parsed.value);
      break;
    case Property::label:
      if (parsed.group.empty()) break;
      {
        CardValues::Label& label = card.labels.emplace_back();
        label.group = UpperAscii(parsed.group);
        unescaped(label.text);
      }
      break;
    case Property::org: {
      components(org_);
      for (std::size_t i = 0; i < org_.count; ++i) {
        if (IsBlankText(org_[i])) continue;
        if (!card.organisation.empty()) card.organisation += ", ";
        card.organisation += org_[i];
      }
      break;
    }
    case Property::email:
      if (card.email.empty()) {
        unescaped(card.email);
      } else if (!IsBlankText(parsed.value)) {
        card.AddOther(parsed.name, parsed.value);
      }
      break;
    case Property::kind:
      card.company = card.company || SameWordInAnyCase(parsed.value, "ORG") ||
                     SameWordInAnyCase(parsed.value, "ORGANIZATION");
      break;
    case Property::showAs:
      card.company = card.company || SameWordInAnyCase(parsed.value, "COMPANY");
      break;
    case Property::other:
    case Property::begin:
    case Property::end:
    case Property::agent:
    case Property::file:
      break;
  }
}

bool VCardRecordReader::ReadCard(TextReader& file, const ExchangeText& text, ImportLog& log) {
  std::string_view line;
  long lineNumber = 0;
  ContentLine begin;
  // Up to the next card. A file of nothing but blank lines (the export of an empty book is an
  // empty file) holds no card and is no fault.
  do {
    if (!lines_.Next(file, line, lineNumber)) {
      if (!sawCard_ && sawText_) log.Stop(ImportStop::refusedFile, "the file holds no vCard", 0);
      return false;
    }
    sawText_ = sawText_ || !IsBlankText(line);
    begin = ParseContentLine(line, name_);
  } while (BoundOf(begin, PropertyOf(begin.name)) != CardBound::begin);
  sawCard_ = true;
  CardValues& card = card_;
  std::size_t properties = 0;  // the card's lines, BEGIN the first
  int depth = 0;  // a card inside the card (a 2.1 AGENT's value) is skipped
  bool agentValue = false;  // the line before was a 2.1 AGENT, whose value is the card after it
  // A card that has not ended when another begins is damaged: it is left out and the card
  // begun read instead (a file that is several files joined, one of them cut short).
  auto beginCard = [&](const ContentLine& parsed) {
    if (depth > 0) {
      log.LeaveOut("a damaged card, not ended before the next card: not imported", card.line);
    }
    card.Clear();
    card.line = lineNumber;
    lineBreaks_ = false;
    properties = 1;
    depth = 1;
    if (keeping_) {
      kept_.properties.clear();
      Keep(kept_, parsed, lines_.RawLine());
    }
  };
  beginCard(begin);
  while (depth > 0) {
    if (!lines_.Next(file, line, lineNumber)) {
      log.LeaveOut("a damaged card, not ended before the end of the file: not imported",
                   card.line);
      return false;
    }
    const ContentLine parsed = ParseContentLine(line, name_);
    const Property property = PropertyOf(parsed.name);
    const CardBound bound = BoundOf(parsed, property);
    const bool agentCard =
        std::exchange(agentValue, property == Property::agent && parsed.value.empty());
    if (bound == CardBound::begin && !agentCard) {
      beginCard(parsed);
      continue;
    }
    if (keeping_) Keep(kept_, parsed, lines_.RawLine());
    const std::size_t at = properties++;
    if (bound == CardBound::begin) ++depth;
    if (bound == CardBound::end) --depth;
    if (depth != 1) continue;
    if (property == Property::other && !IsBlankText(parsed.value)) {
      card.AddOther(parsed.name, parsed.value);
    }
    if (property == Property::other || property == Property::begin || property == Property::end ||
        property == Property::agent || property == Property::file) {
      continue;
    }
    TakeValue(parsed, property, at, file.codeset(), text, log);
  }

  lines_.ReadAhead(file);
  return true;
}

std::vector<KeptCard> ReadKeptCards(std::string_view cards, const ExchangeText& text,
                                    ImportLog& log) {
  TextReader file{std::string(cards), CodesetRuleOf(ExchangeFormat::vcf)};
  VCardRecordReader reader;
  reader.KeepCards(cards);
  std::vector<KeptCard> kept;
  AddressRecord record;
  while (reader.Next(file, text, record, log)) kept.push_back(reader.Kept());
  for (KeptCard& card : kept) card.codeset = file.codeset();
  return kept;
}

}  // namespace orbeck
