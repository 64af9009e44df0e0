#pragma once
// What a binding file includes: the registration API and the conversions.
// See src/lua/README.md for the script-facing conventions.

#include "lua/Convert.h"
#include "lua/Module.h"
#include "lua/Ref.h"
