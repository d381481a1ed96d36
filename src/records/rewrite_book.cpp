/*
 * Turns a PlatformFailure thrown by the callback into a notice and false; other exceptions, such
 * as the std::bad_alloc that SortBook catches, leave with no notice drawn here.
 */
#include "records/rewrite_book.h"

#include "core/book_file.h"
#include "core/main_screen.h"
#include "platform/failure.h"
#include "platform/platform.h"

namespace orbeck {

bool RewriteBook(Platform& platform, std::string_view heading,
                 const std::function<void()>& rewrite) {
  try {
    rewrite();
    return true;
  } catch (const BookChanged&) {
    throw;
  } catch (const PlatformFailure& failure) {
    ClearWorkArea(platform.console());
    ShowNotice(platform, kNotice, {{kNoticeBlink, heading}}, failure.what());
    return false;
  }
}

}  // namespace orbeck
