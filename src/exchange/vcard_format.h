#pragma once

// The reading of a vCard file, card after card: each card's lines read (vcard_syntax.h) into
// its values (vcard_contact.h), a Contact drawn from them and stored by StoreContact; and, when
// asked, the card kept whole (vcard_kept_card.h). The writer is in vcard_writer.h.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/address_record.h"
#include "exchange/contact.h"
#include "exchange/field_text.h"
#include "exchange/vcard_contact.h"
#include "exchange/vcard_kept_card.h"
#include "exchange/vcard_syntax.h"
#include "exchange/vcard_uid.h"
#include "platform/text/codeset.h"

namespace orbeck {

class ImportLog;
class TextReader;

// Reads the cards of a vCard file (2.1, 3.0 or 4.0, as phones, mail programs and address books
// write them), one record per card, taking back what VCardWriter writes: N (or, without its
// family and given names, FN), an ADR, TEL, CATEGORIES and NOTE, which StoreContact stores;
// other properties are no field's.
// - Values may be QUOTED-PRINTABLE (ENCODING=QUOTED-PRINTABLE or 2.1's bare parameter), soft
//   line breaks joined, in their CHARSET (UTF-8 and whatever else iconv knows); other values
//   are in the file's code set.
// - Parameters are read in every form: TYPE=HOME,VOICE, TYPE=home;TYPE=pref, 2.1's bare
//   HOME;VOICE, PREF=1; a group's X-ABLabel ("item1.X-ABLabel:Work Fax") types its item1.TEL
//   and item1.ADR.
// - A phone typed HOME is placed home, one typed WORK work; a voice number is one typed VOICE
//   or neither FAX nor PAGER. An address's street is followed by its extended address and post
//   office box.
// - A line break inside a value is an escaped \n, or one a quoted-printable value encodes;
//   any other control character a quoted-printable value encodes is a blank.
// A file holding nothing but blank lines holds no card and imports none; a file with text but
// no card is refused. A card that has not ended (END:VCARD) when the next BEGIN:VCARD comes, or
// the file ends, is damaged: it is left out (ImportLog::LeaveOut, by its first line) and the
// cards after it are read. A BEGIN:VCARD right after an AGENT with no value of its own is
// 2.1's card inside the card, skipped.
class VCardRecordReader {
 public:
  // The properties a card is read from (vcard_format.cpp).
  enum class Property : unsigned char;

  // Reads the next card whole; false at the end of the file (a damaged card left out before it,
  // on log) or when the import must stop (log says why: a file without a card).
  bool Next(TextReader& file, const ExchangeText& text, AddressRecord& record, ImportLog& log);

  // Keeps each card Next reads whole (Kept), its lines' bytes found in source: the bytes the
  // TextReader reads (not a UTF-16 file's), which must outlive the reader.
  void KeepCards(std::string_view source);
  // The card Next read last, when keeping cards.
  const KeptCard& Kept() const { return kept_; }
  // The contact Next drew from the card it read last, valid until the next read.
  const Contact& CardContact() const { return contact_; }

  // Whether the card Next read last is one of ORBECK's as VCardWriter wrote it: its UID is of
  // VCardWriter's form, and what the card holds of a record still gives that UID.
  // Found when asked: a file's import never asks, a folder's does.
  bool CardKeepsItsUid() const;
  // The UID of the card Next read last, empty when it had none.
  std::string_view CardUid() const { return card_.uid; }

 private:
  // Reads the next card, its values into card_ in code page 437: false at the end of the file
  // or when the import must stop.
  bool ReadCard(TextReader& file, const ExchangeText& text, ImportLog& log);
  // Takes the value of a line of the card (its at-th) that a field may hold into card_.
  void TakeValue(const ContentLine& parsed, Property property, std::size_t at,
                 TextCodeset fileCodeset, const ExchangeText& text, ImportLog& log);
  // A value of the file, its escapes resolved, in code page 437: a quoted-printable one decoded
  // and converted from its CHARSET, any other from the file's code set.
  void ToRecordText(std::string& value, bool quotedPrintable, std::string_view charset,
                    TextCodeset fileCodeset, const ExchangeText& text, ImportLog& log);
  // The converter from a CHARSET to UTF-8, made when first asked for; null when iconv knows no
  // such code set.
  const CodesetConverter* ConverterFrom(std::string_view charset);
  struct CharsetConverter {
    std::string charset;  // as the file names it
    std::optional<CodesetConverter> converter;
  };

  // The file's logical lines. After a card it reads the next line ahead, so that the file
  // stands past it between cards (TextReader::line() tells the line after the card's END).
  ContentLineReader lines_;
  bool sawCard_ = false;
  bool sawText_ = false;  // a line that is not blank
  // The card's phones as VCardWriter writes them, or nothing when it holds what the writer
  // never writes.
  std::optional<UidPhones> uidPhones_;
  const ExchangeText* text_ = nullptr;  // of the card Next read last
  std::string name_;   // of the line being read
  CardValues card_;
  bool lineBreaks_ = false;  // a value of card_ other than the note may hold a line break
  std::string value_;  // a value converted to code page 437
  StructuredValue org_;  // the components of an ORG
  ParametersMemo parameters_;
  std::vector<CharsetConverter> converters_;
  Contact contact_;  // drawn from card_
  bool keeping_ = false;
  KeptCard kept_;
};

// The cards of a vCard file's text, each kept whole, read as an import reads a .vcf file (its
// code set found by the same rule) and holding the code set found; a damaged card is not among
// them (log says so).
std::vector<KeptCard> ReadKeptCards(std::string_view cards, const ExchangeText& text,
                                    ImportLog& log);

}  // namespace orbeck
