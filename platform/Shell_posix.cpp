// Linux launches nothing: the layer stands in for the shell only in tests.
#include "platform/Shell.h"

namespace vornel::native {

bool ShellExecuteRequest(const TShellRequest&) { return false; }

}  // namespace vornel::native
