#pragma once
// tinygltf as the engine builds it (GltfImplementation.cpp): every file that includes the
// header sees the same settings. No file system (nothing outside the file is read), no
// image decoder of its own (GltfLoader decodes PNG with libpng and its limits), no writer.
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>
