#pragma once
// What the world-model tests share: a World whose log the test reads, a temporary folder,
// and the test model loaded and placed the way a bundle does it.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "GlbBuilder.h"
#include "engine/assets/AssetStore.h"
#include "engine/runtime/LogCapture.h"
#include "engine/runtime/World.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/world/GltfLoader.h"
#include "engine/world/ModelAsset.h"
#include "engine/world/ModelPlacement.h"

namespace quill::testing {

struct WorldScene {
  engine::World world;
  engine::LogCapture log;
  WorldScene() { world.log().SetStderrLevel(engine::LogLevel::Off); }
};

inline void ExpectNear(engine::Vector3 a, engine::Vector3 b, float tolerance = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tolerance) << a << " vs " << b;
  EXPECT_NEAR(a.y, b.y, tolerance) << a << " vs " << b;
  EXPECT_NEAR(a.z, b.z, tolerance) << a << " vs " << b;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() /
            ("quill-world-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& relative, const std::string& bytes) const {
    const auto file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path path_;
};

// The model asset of a glTF file, as a bundle would decode it.
inline engine::ModelAsset* LoadModel(const std::string& bytes, const std::string& name = "strip") {
  return engine::AssetStore::Instance().Add<engine::ModelAsset>(
      name, engine::kNoObject, engine::GltfLoader::Load(bytes, name));
}

}  // namespace quill::testing
