#include "exchange/vcard_kept_card.h"

#include <algorithm>
#include <string_view>

#include "exchange/field_text.h"
#include "exchange/vcard_syntax.h"
#include "exchange/vcard_writer.h"

namespace orbeck {
namespace {

// The record fields each card field carries.
std::span<const Field> FieldsOf(CardField field) {
  static constexpr Field kNames[] = {Field::firstName, Field::lastName, Field::middleInitial};
  static constexpr Field kAddress[] = {Field::address, Field::city, Field::state, Field::zipCode};
  static constexpr Field kPhone1[] = {Field::phone1};
  static constexpr Field kPhone2[] = {Field::phone2};
  static constexpr Field kCategory[] = {Field::category};
  static constexpr Field kComments[] = {Field::comment1, Field::comment2};
  switch (field) {
    case CardField::names:
      return kNames;
    case CardField::address:
      return kAddress;
    case CardField::phone1:
      return kPhone1;
    case CardField::phone2:
      return kPhone2;
    case CardField::category:
      return kCategory;
    case CardField::comments:
      return kComments;
  }
  return {};
}

// The value from its index-th component on (after index unescaped ';'); nothing when it has
// fewer components.
std::optional<std::string_view> ComponentsFrom(std::string_view value, std::size_t index) {
  std::size_t at = 0;
  for (std::size_t separators = 0; separators < index; ++at) {
    if (at >= value.size()) return std::nullopt;
    if (value[at] == '\\') ++at;
    else if (value[at] == ';') ++separators;
  }
  return value.substr(std::min(at, value.size()));
}

// The parameters but ENCODING, CHARSET and VALUE, 2.1's bare encodings, any other that holds
// QUOTED-PRINTABLE (which makes the reader join a line ending in '=' to the next), and one whose
// quote is not closed (which would take in the ':' before the value): those of a value written
// as 3.0 text.
std::string TextParameters(std::string_view parameters) {
  std::string kept;
  std::size_t from = 1;  // past the ';' before the first
  while (from <= parameters.size() && !parameters.empty()) {
    std::size_t end = from;
    for (bool quoted = false; end < parameters.size() && (quoted || parameters[end] != ';'); ++end) {
      if (parameters[end] == '"') quoted = !quoted;
    }
    const std::string_view param = parameters.substr(from, end - from);
    const std::string_view name = param.substr(0, param.find('='));
    const bool encoding = SameWordInAnyCase(name, "ENCODING") || SameWordInAnyCase(name, "CHARSET") ||
                          SameWordInAnyCase(name, "VALUE") ||
                          UpperAscii(param).find("QUOTED-PRINTABLE") != std::string::npos ||
                          SameWordInAnyCase(param, "BASE64") || SameWordInAnyCase(param, "8BIT");
    const bool openQuote = std::count(param.begin(), param.end(), '"') % 2 != 0;
    if (!encoding && !openQuote && !param.empty()) {
      kept += ';';
      kept += param;
    }
    from = end + 1;
  }
  return kept;
}

class CardWriteBack {
 public:
  CardWriteBack(std::string& out, const KeptCard& card, const AddressRecord& record,
                std::span<const CardField> replaced, const ExchangeText& text)
      : out_(out), card_(card), fields_(record), replaced_(replaced), text_(text) {
    std::string_view first;
    if (!card.properties.empty()) first = card.properties[0].bytes;
    lineEnd_ = first.ends_with("\r\n") ? "\r\n"
               : first.ends_with("\n") ? "\n"
               : first.ends_with("\r") ? "\r"
                                       : "\r\n";
  }
  void Write();

 private:
  // The property of ORBECK's a line at the card's own depth is: N and FN of the names, the
  // ADR and TELs the record took, CATEGORIES, NOTE.
  enum class Own { none, n, fn, adr, tel1, tel2, categories, note };
  Own OwnOf(std::size_t i) const;
  static CardField FieldOf(Own own);
  bool Replaced(CardField field) const {
    return std::find(replaced_.begin(), replaced_.end(), field) != replaced_.end();
  }
  bool HoldsValue(Own own) const;
  // Appends the property's line with the record's value; old is the property it replaces.
  void AppendLine(Own own, const CardProperty* old);

  std::string& out_;
  const KeptCard& card_;
  const CardFieldTexts fields_;
  std::span<const CardField> replaced_;
  const ExchangeText& text_;
  std::string_view lineEnd_;
  std::array<bool, 8> written_{};  // of each Own
};

CardWriteBack::Own CardWriteBack::OwnOf(std::size_t i) const {
  const std::string& name = card_.properties[i].name;
  if (name == "N") return Own::n;
  if (name == "FN") return Own::fn;
  if (name == "CATEGORIES") return Own::categories;
  if (name == "NOTE") return Own::note;
  if (card_.address == i) return Own::adr;
  if (card_.phones[0] == i) return Own::tel1;
  if (card_.phones[1] == i) return Own::tel2;
  return Own::none;
}

CardField CardWriteBack::FieldOf(Own own) {
  switch (own) {
    case Own::adr:
      return CardField::address;
    case Own::tel1:
      return CardField::phone1;
    case Own::tel2:
      return CardField::phone2;
    case Own::categories:
      return CardField::category;
    case Own::note:
      return CardField::comments;
    default:
      return CardField::names;
  }
}

bool CardWriteBack::HoldsValue(Own own) const {
  switch (own) {
    case Own::adr:
      return fields_.HasAddress();
    case Own::tel1:
      return !fields_.Blank(Field::phone1);
    case Own::tel2:
      return !fields_.Blank(Field::phone2);
    case Own::categories:
      return !fields_.Blank(Field::category);
    case Own::note:
      return !fields_.Blank(Field::comment1) || !fields_.Blank(Field::comment2);
    default:
      return true;  // N and FN are always written
  }
}

void CardWriteBack::AppendLine(Own own, const CardProperty* old) {
  std::string line;
  if (old != nullptr) {
    if (!old->group.empty()) line += old->group + ".";
    line += old->name;
    line += TextParameters(old->parameters);
    line += ':';
  } else {
    static constexpr std::string_view kNames[] = {"", "N:", "FN:", "ADR;TYPE=HOME:", "TEL;TYPE=HOME:",
                                                  "TEL;TYPE=WORK:", "CATEGORIES:", "NOTE:"};
    line += kNames[static_cast<std::size_t>(own)];
  }
  switch (own) {
    case Own::n:
      AppendNameValue(line, fields_, text_);
      if (old != nullptr) {
        if (const auto rest = ComponentsFrom(old->value, 3)) {  // the prefix and suffix
          line.pop_back();
          // Not the components after them, which the reader adds to the family name.
          const auto after = ComponentsFrom(*rest, 2);
          line += after ? rest->substr(0, rest->size() - after->size() - 1) : *rest;
        }
      }
      break;
    case Own::fn:
      AppendFormattedNameValue(line, fields_, text_);
      break;
    case Own::adr:
      AppendAddressValue(line, fields_, text_);
      if (old != nullptr) {
        if (const auto rest = ComponentsFrom(old->value, 6)) line += *rest;  // the country …
      }
      break;
    case Own::tel1:
    case Own::tel2:
      AppendPhoneValue(line, fields_, own == Own::tel1 ? Field::phone1 : Field::phone2, text_);
      break;
    case Own::categories:
      AppendCategoriesValue(line, fields_, text_);
      break;
    case Own::note:
      AppendNoteValue(line, fields_, text_);
      break;
    case Own::none:
      return;
  }
  EndContentLine(line, 0);
  if (lineEnd_ != "\r\n") {
    for (std::size_t at = 0; (at = line.find("\r\n", at)) != std::string::npos; at += lineEnd_.size()) {
      line.replace(at, 2, lineEnd_);
    }
  }
  out_ += line;
  written_[static_cast<std::size_t>(own)] = true;
}

void CardWriteBack::Write() {
  const std::vector<CardProperty>& properties = card_.properties;
  int depth = 0;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const CardProperty& property = properties[i];
    const bool bound = SameWordInAnyCase(property.value, "VCARD");
    if (bound && property.name == "END" && depth == 1) {
      // What the card lacks of the replaced fields, before its END.
      for (Own own : {Own::n, Own::fn, Own::adr, Own::tel1, Own::tel2, Own::categories, Own::note}) {
        if (!written_[static_cast<std::size_t>(own)] && Replaced(FieldOf(own)) && HoldsValue(own)) {
          AppendLine(own, nullptr);
        }
      }
    }
    const Own own = depth == 1 ? OwnOf(i) : Own::none;
    if (own != Own::none && Replaced(FieldOf(own))) {
      if (!written_[static_cast<std::size_t>(own)] && HoldsValue(own)) AppendLine(own, &property);
    } else {
      out_ += property.bytes;
    }
    if (bound && property.name == "BEGIN") ++depth;
    if (bound && property.name == "END") --depth;
  }
}

}  // namespace

std::vector<CardField> ChangedCardFields(const AddressRecord& old, const AddressRecord& now) {
  const CardFieldTexts before(old);
  const CardFieldTexts after(now);
  std::vector<CardField> changed;
  for (CardField field : kCardFields) {
    const std::span<const Field> fields = FieldsOf(field);
    const bool differs = std::any_of(fields.begin(), fields.end(), [&](Field f) {
      return f == Field::zipCode ? before.zip() != after.zip() : before[f] != after[f];
    });
    if (differs) changed.push_back(field);
  }
  return changed;
}

void AppendKeptCard(std::string& out, const KeptCard& card, const AddressRecord& record,
                    std::span<const CardField> replaced, const ExchangeText& text) {
  CardWriteBack(out, card, record, replaced, text).Write();
}

}  // namespace orbeck
