#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/address_record.h"

namespace orbeck {

class Platform;
struct Program;

// "F - Sort address book": the sort-field pop-up, then the sort.
void ShowSortMenu(Program& program, Platform& platform);

// The texts of the sort menu's twelve items, in the menu's order, as the menu shows them.
const std::vector<std::string>& SortMenuTexts();

// The key field of sort menu item sortKey (1-12).
Field SortKeyField(int sortKey);

// The records in sorted order: ascending by the key field's bytes at full width, compared as
// unsigned values, records with equal keys in their previous order.
std::vector<const AddressRecord*> SortedOrder(std::span<const AddressRecord> records, Field key);

// Rewrites the open book in the order of the key field of sort menu item sortKey (1-12). The
// sorted book replaces the old one whole, so a failure part way leaves the old book as it was.
// currentRecord and totalRecords keep their values.
void SortBook(Program& program, Platform& platform, int sortKey);

}  // namespace orbeck
