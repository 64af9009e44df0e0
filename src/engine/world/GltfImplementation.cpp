// tinygltf's reader, compiled from Debian's header into the engine, so that the sanitizer
// and fuzzing builds instrument it too.
#include <fstream>  // its writer's code, compiled but unused, needs it even without a file system

#define TINYGLTF_IMPLEMENTATION
#include "engine/world/TinyGltf.h"
