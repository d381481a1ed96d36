#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orbeck {

class Platform;
class PrinterJob;
struct AddressRecord;
struct Program;

// The print pop-up shared by the listings and the labels: " Print by category " asks for a
// category at the "Category :" prompt, " Print all records " selects every record. Yields the
// category filter (empty: every record), or nothing for " Quit to main menu ", Esc, Left and
// Right. A category entry ended with Enter is trimmed and upper-cased; one ended with Esc is
// the 30 characters as the editor left them, and printing goes ahead.
std::optional<std::string> ShowPrintMenu(const Program& program, Platform& platform);

// Whether the filter selects the record: the empty filter selects every record; any other
// matches a category equal to it upper-cased, trailing blanks (and the zero bytes after text)
// aside. A category of only zero bytes was never filled and matches no filter.
bool CategorySelects(std::string_view categoryFilter, const AddressRecord& record);

// The command shell of the listings and the labels: the print pop-up, then printRun with the
// filter it yields (nothing when the user leaves it), then a clear work area.
void RunPrintCommand(Program& program, Platform& platform,
                     void (*printRun)(const Program&, Platform&, std::string_view categoryFilter));

// What a listing's first line and a label share, each field trimmed: the name "First MI Last",
// and the place "City, ST. 12345-6789". Appended to line, so that a print run builds its lines
// in one buffer without a string for each field.
void AppendPrintedName(std::string& line, const AddressRecord& record);
void AppendPrintedPlace(std::string& line, const AddressRecord& record);

// One print run over the book: reads records 1 to totalRecords (as it stands at the start) and
// hands each selected one to print. The run is one printer job, opened at the first selected
// record and finished after the last, so a selection of nothing prints nothing at all.
void PrintSelectedRecords(const Program& program, Platform& platform,
                          std::string_view categoryFilter,
                          const std::function<void(PrinterJob&, const AddressRecord&)>& print);

}  // namespace orbeck
