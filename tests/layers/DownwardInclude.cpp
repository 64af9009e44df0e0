// As if in src/platform: the host's settings are below it.
#include "host/Settings.h"
