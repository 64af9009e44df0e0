#pragma once
// Resources built into the app package: the folder "Resources" of the installed package
// (World application().dataPath), read-only. A resource is named by its path below that
// folder without extension ("Prefabs/Panel" for Resources/Prefabs/Panel.prefab.json).
// Paths match without regard to ASCII letter case, because callers pass lower-cased paths
// (the resource manager's typed loads) while game teams name folders as they like.
// Files are read as the bundle tool reads a bundle folder (BUNDLES.md), so one folder can
// serve as either.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/runtime/Singletion.h"

namespace quill::engine {

class Resources : public Singletion<Resources> {
 public:
  // The built-in folder; the application's dataPath + "/Resources" unless set.
  void SetRoot(std::filesystem::path root);
  std::filesystem::path root() const;
  // The resources the host itself brings (its own windows' templates and pictures): a
  // path the app's folder does not have is looked up here.
  void SetHostRoot(std::filesystem::path root);

  // The main asset of the file at path (a PNG's texture, unless a kind is asked for that
  // the file holds, such as its sprite); nullptr when there is none.
  Asset* Load(std::string_view path, std::optional<AssetKind> kind = std::nullopt);
  template <class T>
  T* Load(std::string_view path) {
    if constexpr (std::is_same_v<T, Asset>) {
      return Load(path, std::nullopt);
    } else {
      return static_cast<T*>(Load(path, T::kKind));
    }
  }
  // Everything at path: the file's assets when path names a file (its main asset first,
  // then its sprites), else every file's assets below the folder path, files in sorted
  // order. With a kind, only assets of that kind.
  std::vector<Asset*> LoadAll(std::string_view path, std::optional<AssetKind> kind = std::nullopt);

 private:
  struct FileAssets;
  FileAssets* Open(const std::filesystem::path& file);
  std::optional<std::filesystem::path> FindFile(std::string_view path) const;
  std::optional<std::filesystem::path> FindFolder(std::string_view path) const;
  std::optional<std::filesystem::path> FindFileIn(const std::filesystem::path& base,
                                                  std::string_view path) const;
  std::optional<std::filesystem::path> FindFolderIn(const std::filesystem::path& base,
                                                    std::string_view path) const;

  std::optional<std::filesystem::path> root_;
  std::optional<std::filesystem::path> hostRoot_;
  // Loaded files by path, each file's assets in order.
  struct FileAssets {
    std::vector<Handle<Asset>> assets;
  };
  std::map<std::string, FileAssets, std::less<>> files_;
  // Files being opened: an atlas naming a sprite that resolves to the atlas itself.
  std::vector<std::string> opening_;
};

}  // namespace quill::engine
