// The colour globals shared by the whole program.
#include "tui/screen.h"

namespace tui {

std::int16_t back_global = 0;
std::int16_t txtcolor = 7;
std::int16_t fore_global = 1;

}  // namespace tui
