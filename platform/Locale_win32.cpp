// The user's decimal separator on Windows, from the user's regional settings.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/SysUtils.h"

namespace vornel {

char UserLocaleDecimalSeparator() noexcept {
  char buffer[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, sizeof buffer) == 2) return buffer[0];
  return '.';
}

}  // namespace vornel
