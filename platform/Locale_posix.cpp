// The user's decimal separator on POSIX: the numeric category of the
// environment's locale, read without touching the process's own locale.
#include <langinfo.h>
#include <locale.h>

#include "platform/SysUtils.h"

namespace vornel {

char UserLocaleDecimalSeparator() noexcept {
  char separator = '.';
  if (locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    if (radix && radix[0] && !radix[1]) separator = radix[0];
    freelocale(user);
  }
  return separator;
}

}  // namespace vornel
