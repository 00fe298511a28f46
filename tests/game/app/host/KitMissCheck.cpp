// The kit-miss check of the whole-program runs (on with ZV_KIT_MISSES=check).
#include "tests/support/AssetMissCheck.h"

ZV_CHECK_KIT_MISSES()
