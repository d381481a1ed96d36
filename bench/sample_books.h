#pragma once

#include <string>

namespace orbeck::bench {

// The bytes of a book of count plausible records, the same in every run: names, streets and
// cities drawn from short lists by a fixed seed, so that sort keys repeat often (last names,
// cities, a handful of categories), as in a real address book.
std::string SampleBook(int count);

// The same book with every other record (the 2nd, 4th, ...) marked for deletion.
std::string HalfMarkedBook(int count);

}  // namespace orbeck::bench
