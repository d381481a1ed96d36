/*
 * Reduces records to the texts their cards carry and matches an earlier list with a later one to
 * find which record became which. PairChangedRecords makes two passes, by full name and then by a
 * single name. Each pass gathers candidates scored by Agreement and hands them to TakeBest, which
 * marks the records it pairs in two flag lists shared by both passes. The second pass leaves out
 * what the first took, so their order matters.
 */
#include "exchange/record_pairing.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

#include "exchange/field_text.h"
#include "platform/text/cp437.h"

namespace orbeck {
namespace {

// A text's place in CardTexts is its field's enum value, so the values in kFields must stay below
// kFields.size().
constexpr std::size_t Index(Field field) { return static_cast<std::size_t>(field); }


// A record's texts as pairing compares them: names in upper case, so that a name's letter case
// put right is no other name.
struct Compared {
  CardTexts texts;
  std::string first;
  std::string last;
};

Compared ComparedOf(const CardTexts& texts) {
  Compared compared{texts, UpperCp437(texts[Index(Field::firstName)]),
                    UpperCp437(texts[Index(Field::lastName)])};
  // Written back so that Agreement, which looks only at texts, ignores letter case in names too.
  compared.texts[Index(Field::firstName)] = compared.first;
  compared.texts[Index(Field::lastName)] = compared.last;
  return compared;
}

// The card fields that agree (the same text, not blank), and those that differ.
std::pair<int, int> Agreement(const Compared& a, const Compared& b) {
  // A field blank in both records counts for neither side; one blank in only one of them counts as
  // differing.
  int agree = 0;
  int differ = 0;
  for (const FieldInfo& info : kFields) {
    if (!IsCardField(info.field)) continue;
    const std::size_t i = Index(info.field);
    if (a.texts[i] != b.texts[i]) {
      ++differ;
    } else if (!a.texts[i].empty()) {
      ++agree;
    }
  }
  return {agree, differ};
}

struct Candidate {
  int agree;
  std::size_t before;
  std::size_t after;
};

// Takes the candidates best first (most agreeing fields, then book order, after first), each
// record into one pair at most.
void TakeBest(std::vector<Candidate>& candidates, std::vector<bool>& beforeTaken,
              std::vector<bool>& afterTaken, std::vector<RecordPair>& pairs) {
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    // The count is negated so that the highest sorts first while both indexes still sort upwards.
    return std::tuple(-a.agree, a.after, a.before) < std::tuple(-b.agree, b.after, b.before);
  });
  // With candidates of 5 fields (before 0, after 0), 4 (0, 1) and 3 (1, 1), the first is taken,
  // the second falls because before 0 is gone, and the third still pairs.
  for (const Candidate& candidate : candidates) {
    if (beforeTaken[candidate.before] || afterTaken[candidate.after]) continue;
    beforeTaken[candidate.before] = true;
    afterTaken[candidate.after] = true;
    pairs.push_back({candidate.before, candidate.after});
  }
  candidates.clear();
}

}  // namespace

CardTexts CardTextsOf(const AddressRecord& record) {
  CardTexts texts;
  for (const FieldInfo& info : kFields) {
    std::string text = ShownText(record.Raw(info.field));
    std::erase(text, '\r');
    // Must come before the trim, since a line break at the end becomes a blank to remove. It also
    // frees the line feed to serve as separator in CardContentKey and in the name keys below.
    std::replace(text.begin(), text.end(), '\n', ' ');
    // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    texts[Index(info.field)] = std::move(text);
  }
  return texts;
}

bool SameCardContent(const CardTexts& a, const CardTexts& b) {
  for (const FieldInfo& info : kFields) {
    if (IsCardField(info.field) && a[Index(info.field)] != b[Index(info.field)]) return false;
  }
  return true;
}

std::string CardContentKey(const CardTexts& texts) {
  std::string key;
  for (const FieldInfo& info : kFields) {
    if (!IsCardField(info.field)) continue;
    key += texts[Index(info.field)];
    key += '\n';  // no text holds one
  }
  return key;
}

std::vector<RecordPair> PairChangedRecords(std::span<const CardTexts> before,
                                           std::span<const CardTexts> after) {
  std::vector<Compared> was;
  std::vector<Compared> is;
  for (const CardTexts& texts : before) was.push_back(ComparedOf(texts));
  for (const CardTexts& texts : after) is.push_back(ComparedOf(texts));
  std::vector<bool> beforeTaken(was.size(), false);
  std::vector<bool> afterTaken(is.size(), false);
  std::vector<RecordPair> pairs;
  std::vector<Candidate> candidates;

  // The same first and last name.
  std::unordered_map<std::string, std::vector<std::size_t>> byNames;
  for (std::size_t b = 0; b < was.size(); ++b) {
    if (was[b].first.empty() && was[b].last.empty()) continue;
    // The line feed keeps "AB" + "C" apart from "A" + "BC".
    byNames[was[b].first + '\n' + was[b].last].push_back(b);
  }
  for (std::size_t a = 0; a < is.size(); ++a) {
    // A record without names looks up a bare line feed, which the loop above never stores, so it
    // finds nothing.
    const auto found = byNames.find(is[a].first + '\n' + is[a].last);
    if (found == byNames.end()) continue;
    // Only the agreeing count is used: with the full name the same, no number of differing fields
    // rules a pair out.
    for (std::size_t b : found->second) candidates.push_back({Agreement(was[b], is[a]).first, b, a});
  }
  TakeBest(candidates, beforeTaken, afterTaken, pairs);

  // One name the same, and more fields agreeing than differing.
  std::unordered_map<std::string, std::vector<std::size_t>> byName[2];
  for (std::size_t b = 0; b < was.size(); ++b) {
    if (beforeTaken[b]) continue;
    if (!was[b].first.empty()) byName[0][was[b].first].push_back(b);
    if (!was[b].last.empty()) byName[1][was[b].last].push_back(b);
  }
  for (std::size_t a = 0; a < is.size(); ++a) {
    if (afterTaken[a]) continue;
    // No pair is listed under both names: had both been the same, the first pass would have taken
    // at least one of its records.
    for (int which : {0, 1}) {
      const std::string& name = which == 0 ? is[a].first : is[a].last;
      const auto found = name.empty() ? byName[which].end() : byName[which].find(name);
      if (found == byName[which].end()) continue;
      for (std::size_t b : found->second) {
        const auto [agree, differ] = Agreement(was[b], is[a]);
        // The shared name counts as agreeing and the other name as differing. Two more fields
        // agreeing and one more differing make 3 to 2, which pairs; 3 to 3 does not.
        if (agree > differ) candidates.push_back({agree, b, a});
      }
    }
  }
  TakeBest(candidates, beforeTaken, afterTaken, pairs);
  return pairs;
}

}  // namespace orbeck
