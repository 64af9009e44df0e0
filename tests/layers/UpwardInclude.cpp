// As if in src/platform: the start-up component is above it, so this must not compile.
#include "startup/GameMgr.h"
