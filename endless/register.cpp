#include "endless/register.h"

namespace endless {

// Each part of the mode registers its own types; the order does not matter.
void RegisterComponents() {}

}  // namespace endless
