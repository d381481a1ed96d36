#include "exchange/vcard_kept_card.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "exchange/field_text.h"
#include "platform/text/codeset.h"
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

// The components of a structured value, split at each unescaped ';'.
std::vector<std::string_view> ComponentsOf(std::string_view value) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value[at] == '\\') {
      ++at;
    } else if (value[at] == ';') {
      components.push_back(value.substr(start, at - start));
      start = at + 1;
    }
  }
  components.push_back(value.substr(std::min(start, value.size())));
  return components;
}

// A structured value made of fresh's components where take says so, and of old's elsewhere
// (those past take too: N's prefix and suffix, ADR's country); fresh's where old has none.
std::string MergedComponents(std::string_view fresh, std::string_view old,
                             std::span<const bool> take) {
  const std::vector<std::string_view> made = ComponentsOf(fresh);
  const std::vector<std::string_view> kept = ComponentsOf(old);
  std::string value;
  for (std::size_t i = 0; i < std::max(made.size(), kept.size()); ++i) {
    if (i > 0) value += ';';
    const bool fromFresh = i < made.size() && (i >= kept.size() || (i < take.size() && take[i]));
    value += fromFresh ? made[i] : kept[i];
  }
  return value;
}

// Whether text holds word at at, bounded by the text's ends, blanks, dots or commas.
bool WordAt(std::string_view text, std::size_t at, std::size_t size) {
  auto bound = [](char c) { return c == ' ' || c == '.' || c == ','; };
  return (at == 0 || bound(text[at - 1])) && (at + size == text.size() || bound(text[at + size]));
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
  CardWriteBack(std::string& out, const KeptCard& card, const AddressRecord& was,
                const AddressRecord& record, std::span<const CardField> replaced,
                const ExchangeText& text)
      : out_(out), card_(card), was_(was), fields_(record), replaced_(replaced), text_(text) {
    for (const CardProperty& property : card.properties) {
      if (property.name == "N" && !oldName_) oldName_ = &property;
    }
    std::string_view first;
    if (!card.properties.empty()) first = card.properties[0].bytes;
    lineEnd_ = first.ends_with("\r\n") ? "\r\n"
               : first.ends_with("\n") ? "\n"
               : first.ends_with("\r") ? "\r"
                                       : "\r\n";
  }
  // False when a value could not be written in the card's code set.
  bool Write();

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
  // The value of the property as the record gives it, in the card's code set: of N and ADR
  // only the components whose fields changed, the others old's.
  std::string ValueOf(Own own, const CardProperty* old);
  // Whether the field's text differs between was_ and the record.
  bool Changed(Field field) const {
    return field == Field::zipCode ? was_.zip() != fields_.zip() : was_[field] != fields_[field];
  }
  // Value (UTF-8) in the card's code set; notes a character it lacks.
  std::string InCardCodeset(std::string value);

  std::string& out_;
  const KeptCard& card_;
  const CardFieldTexts was_;
  const CardFieldTexts fields_;
  const CardProperty* oldName_ = nullptr;  // the card's N
  std::optional<CodesetConverter> toCard_;  // UTF-8 to Windows-1252 and back
  std::optional<CodesetConverter> fromCard_;
  bool lacking_ = false;  // a value held a character the card's code set lacks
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
  if (own == Own::none) return;
  line += ValueOf(own, old);
  EndContentLine(line, 0);
  if (lineEnd_ != "\r\n") {
    for (std::size_t at = 0; (at = line.find("\r\n", at)) != std::string::npos; at += lineEnd_.size()) {
      line.replace(at, 2, lineEnd_);
    }
  }
  out_ += line;
  written_[static_cast<std::size_t>(own)] = true;
}

std::string CardWriteBack::InCardCodeset(std::string value) {
  if (card_.codeset != TextCodeset::windows1252 || IsAscii(value)) return value;
  if (!toCard_) {
    toCard_.emplace("WINDOWS-1252", "UTF-8");
    fromCard_.emplace("UTF-8", "WINDOWS-1252");
  }
  std::string converted = toCard_->Convert(value);
  if (fromCard_->Convert(converted) != value) lacking_ = true;
  return converted;
}

std::string CardWriteBack::ValueOf(Own own, const CardProperty* old) {
  std::string value;
  switch (own) {
    case Own::n:
      AppendNameValue(value, fields_, text_);
      break;
    case Own::fn:
      AppendFormattedNameValue(value, fields_, text_);
      break;
    case Own::adr:
      AppendAddressValue(value, fields_, text_);
      break;
    case Own::tel1:
    case Own::tel2:
      AppendPhoneValue(value, fields_, own == Own::tel1 ? Field::phone1 : Field::phone2, text_);
      break;
    case Own::categories:
      AppendCategoriesValue(value, fields_, text_);
      break;
    case Own::note:
      AppendNoteValue(value, fields_, text_);
      break;
    case Own::none:
      break;
  }
  value = InCardCodeset(std::move(value));
  if (old == nullptr) return value;
  // An encoded value's components are not text to keep: only what lies past the record's.
  const bool plain = TextParameters(old->parameters) == old->parameters;
  if (own == Own::n) {
    const std::array<bool, 3> take = {!plain || Changed(Field::lastName),
                                      !plain || Changed(Field::firstName),
                                      !plain || Changed(Field::middleInitial)};
    // Not the components after the suffix, which the reader adds to the family name.
    std::string_view name = old->value;
    const std::vector<std::string_view> parts = ComponentsOf(name);
    if (parts.size() > 5) name = name.substr(0, static_cast<std::size_t>(parts[5].data() - name.data()) - 1);
    return MergedComponents(value, name, take);
  }
  if (own == Own::adr) {
    const bool street = !plain || Changed(Field::address);
    const std::array<bool, 6> take = {street, street, street, !plain || Changed(Field::city),
                                      !plain || Changed(Field::state),
                                      !plain || Changed(Field::zipCode)};
    return MergedComponents(value, old->value, take);
  }
  if (own == Own::fn && plain && oldName_ != nullptr &&
      TextParameters(oldName_->parameters) == oldName_->parameters) {
    // Each changed name put in place of the old one FN holds, so that what else FN holds (a
    // title, a longer given name than the record's) stays.
    const std::vector<std::string_view> was = ComponentsOf(oldName_->value);
    std::string fresh;
    AppendNameValue(fresh, fields_, text_);
    fresh = InCardCodeset(std::move(fresh));
    const std::vector<std::string_view> now = ComponentsOf(fresh);
    std::string formatted = old->value;
    const Field names[] = {Field::lastName, Field::firstName, Field::middleInitial};
    for (std::size_t i = 0; i < 3; ++i) {
      if (!Changed(names[i])) continue;
      if (i >= was.size() || was[i].empty()) return value;
      const std::size_t at = formatted.find(was[i]);
      if (at == std::string::npos || !WordAt(formatted, at, was[i].size())) return value;
      formatted.replace(at, was[i].size(), now[i]);
    }
    return formatted;
  }
  return value;
}

bool CardWriteBack::Write() {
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
  return !lacking_;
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

bool AppendKeptCard(std::string& out, const KeptCard& card, const AddressRecord& was,
                    const AddressRecord& record, const ExchangeText& text) {
  const std::size_t start = out.size();
  const std::vector<CardField> replaced = ChangedCardFields(was, record);
  if (CardWriteBack(out, card, was, record, replaced, text).Write()) return true;
  out.resize(start);
  return false;
}

}  // namespace orbeck
