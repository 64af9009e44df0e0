/*
 * Turns one index record into an asset object. Decode switches on the record's kind, takes bytes
 * from sources.read or sibling assets from the other callbacks, and gives the finished object to
 * the AssetStore, which owns it while the caller gets a plain pointer. Sprites and atlases need
 * their texture or sprites first, so a sibling that does not resolve stops the decode. Templates
 * and scene roots share ParseTemplate, which expands placed models before the text is parsed. An
 * asset enters the store after its content has parsed, so a throw from a parser leaves no
 * half-made asset there.
 */
#include "engine/assets/AssetDecoder.h"

#include <nlohmann/json.hpp>

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/PngDecoder.h"
#include "engine/assets/RenderTexture.h"
#include "engine/assets/SceneAsset.h"
#include "engine/assets/SpriteAsset.h"
#include "engine/assets/SpriteAtlas.h"
#include "engine/assets/TemplateAsset.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDecoder.h"
#include "engine/runtime/Log.h"
#include "engine/world/GltfLoader.h"
#include "engine/world/ModelAsset.h"
#include "engine/world/ModelPlacement.h"

namespace quill::engine {
namespace {

using nlohmann::json;

// Models placed by the template become its children here (world/ModelPlacement.h), so
// what the Template holds is an ordinary tree.
std::string ExpandModels(json document, const AssetDecoder::Sources& sources,
                         const std::string& source) {
  // The model and controller callbacks may be empty, and calling an empty std::function throws
  // std::bad_function_call. A missing callback is therefore answered like an unknown name, with
  // null.
  auto findModel = [&](const std::string& name) -> const ModelAsset* {
    return sources.model ? sources.model(name) : nullptr;
  };
  auto findController = [&](const std::string& name) -> const AnimatorControllerAsset* {
    return sources.controller ? sources.controller(name) : nullptr;
  };
  try {
    // Expand changes document in place, which is why the dump below carries the placed models.
    ModelPlacement::Expand(document, findModel, findController, source);
  } catch (const std::invalid_argument& e) {
    throw BundleError(e.what());
  }
  return document.dump();
}

// Without sources the expansion is skipped and the text is parsed as it stands.
std::shared_ptr<const Template> ParseTemplate(std::string_view text, const std::string& source,
                                              const AssetDecoder::Sources* sources = nullptr) {
  // Declared outside the block because text is pointed at it below: the string must still be alive
  // when Template::Parse reads the view.
  std::string expanded;
  if (sources && ModelPlacement::MayPlace(text)) {
    // Parsed without exceptions. Broken JSON is not reported here: the unchanged text goes on to
    // Template::Parse, whose result decides.
    json document = json::parse(text, nullptr, false);
    if (!document.is_discarded()) {
      expanded = ExpandModels(std::move(document), *sources, source);
      text = expanded;
    }
  }
  TemplateLoadResult result = Template::Parse(text, source);
  if (!result) throw BundleError(result.error);
  return result.value;
}

// Each root is turned back into text and parsed as a template of its own, so roots get the same
// model expansion as a template file. The order of the roots is kept, and the first one that fails
// ends the whole scene.
std::vector<std::shared_ptr<const Template>> ParseScene(const std::string& text,
                                                        const std::string& source,
                                                        const AssetDecoder::Sources& sources) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& e) {
    throw BundleError("scene \"" + source + "\" is not valid JSON: " + e.what());
  }
  // The order of the tests matters: indexing a non-const json object with a key it lacks would
  // insert a null member, so contains comes first.
  if (!document.is_object() || !document.contains("roots") || !document["roots"].is_array())
    throw BundleError("scene \"" + source + "\" needs an array \"roots\"");
  std::vector<std::shared_ptr<const Template>> roots;
  for (std::size_t i = 0; i < document["roots"].size(); ++i) {
    // The index goes into the source label: the second root of "ui/main.scene.json" is reported as
    // "ui/main.scene.json/roots[1]".
    roots.push_back(ParseTemplate(document["roots"][i].dump(),
                                  source + "/roots[" + std::to_string(i) + "]", &sources));
  }
  return roots;
}

// The texture is resolved first because both the default rect and the bounds check need its size.
Asset* MakeSprite(const BundleAssetRecord& r, const AssetDecoder::Sources& sources) {
  Texture2D* texture = sources.texture(r.texture);
  if (!texture) throw BundleError("its texture \"" + r.texture + "\" does not load");
  const std::array<float, 4>& rect = r.rect;
  // Zero width and height mean the whole texture, which is also what a record without a rect
  // holds; x and y are then ignored. If just one of the two is zero, the rect is taken as written.
  bool whole = rect[2] == 0 && rect[3] == 0;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = r.name;
  sprite->texture = texture->texture();
  sprite->rect = whole ? Rect(0, 0, static_cast<float>(texture->width()),
                              static_cast<float>(texture->height()))
                       : Rect(rect[0], rect[1], rect[2], rect[3]);
  // Touching the edge is allowed: on a texture 64 wide, x 32 with width 32 ends at 64 and passes,
  // while x 33 ends at 65 and throws.
  if (sprite->rect.x < 0 || sprite->rect.y < 0 || sprite->rect.xMax() > texture->width() ||
      sprite->rect.yMax() > texture->height()) {
    throw BundleError("its rect lies outside the texture \"" + r.texture + "\"");
  }
  sprite->border = {r.border[0], r.border[1], r.border[2], r.border[3]};
  // Opposite borders may meet but not overlap: with a width of 10, left 6 and right 4 pass, left 6
  // and right 5 do not.
  if (sprite->border.left + sprite->border.right > sprite->rect.width ||
      sprite->border.bottom + sprite->border.top > sprite->rect.height || sprite->border.left < 0 ||
      sprite->border.right < 0 || sprite->border.bottom < 0 || sprite->border.top < 0) {
    throw BundleError("its border is larger than its rect");
  }
  sprite->pivot = {r.pivot[0], r.pivot[1]};
  sprite->pixelsPerUnit = r.pixelsPerUnit;
  return AssetStore::Instance().Add<SpriteAsset>(r.name, sources.bundle, std::move(sprite));
}

// Sprites keep the order of the record, and one that does not resolve fails the whole atlas.
Asset* MakeAtlas(const BundleAssetRecord& r, const AssetDecoder::Sources& sources) {
  std::vector<Handle<SpriteAsset>> sprites;
  for (const std::string& name : r.sprites) {
    SpriteAsset* sprite = sources.sprite(name);
    if (!sprite) throw BundleError("its sprite \"" + name + "\" does not load");
    sprites.emplace_back(sprite);
  }
  return AssetStore::Instance().Add<SpriteAtlas>(r.name, sources.bundle, r.tag, std::move(sprites));
}

}  // namespace

Asset* AssetDecoder::Decode(const BundleAssetRecord& r, const Sources& sources) {
  AssetStore& store = AssetStore::Instance();
  auto source = [&] { return sources.sourceName + "/" + r.file; };
  switch (r.kind) {
    case AssetKind::kText:
      return store.Add<TextAsset>(r.name, sources.bundle, sources.read(r.file));
    case AssetKind::kTexture:
      return store.Add<Texture2D>(r.name, sources.bundle,
                                  PngDecoder::Decode(sources.read(r.file), r.name));
    case AssetKind::kSprite:
      return MakeSprite(r, sources);
    case AssetKind::kSpriteAtlas:
      return MakeAtlas(r, sources);
    case AssetKind::kRenderTexture:
      // Made from the record's values alone; no file is read.
      return store.Add<RenderTexture>(
          r.name, sources.bundle, RenderTexture::Description{r.width, r.height, r.depth, r.format});
    case AssetKind::kAudioClip:
      return store.Add<AudioClip>(r.name, sources.bundle,
                                  AudioDecoder::Decode(sources.read(r.file), r.file));
    case AssetKind::kTemplate:
      return store.Add<TemplateAsset>(r.name, sources.bundle,
                                      ParseTemplate(sources.read(r.file), source(), &sources));
    case AssetKind::kScene:
      return store.Add<SceneAsset>(r.name, sources.bundle,
                                   ParseScene(sources.read(r.file), source(), sources));
    case AssetKind::kModel: {
      try {
        std::shared_ptr<const Model> model = GltfLoader::Load(sources.read(r.file), r.name);
        // Warnings are logged and the model is still added.
        for (const std::string& w : model->warnings) LogWarning("Model \"" + source() + "\": " + w);
        return store.Add<ModelAsset>(r.name, sources.bundle, std::move(model));
      } catch (const ModelError& e) {
        throw BundleError(e.what());
      } catch (const std::bad_alloc&) {
        // Rethrown as it is, since std::bad_alloc is also a std::exception and the handler below
        // would report lack of memory as an unreadable model.
        throw;
      } catch (const std::exception& e) {
        throw BundleError(std::string("the model does not read: ") + e.what());
      }
    }
    case AssetKind::kAnimatorController: {
      try {
        auto controller = std::make_shared<AnimatorController>(
            AnimatorController::Parse(sources.read(r.file), source()));
        // Parse is given the source label, not the asset's name, so the name is set here before
        // the controller is handed over.
        controller->name = r.name;
        return store.Add<AnimatorControllerAsset>(r.name, sources.bundle, std::move(controller));
      } catch (const std::invalid_argument& e) {
        throw BundleError(e.what());
      }
    }
    case AssetKind::kManifest: {
      try {
        return store.Add<AssetBundleManifest>(r.name, sources.bundle,
                                              AssetBundleManifest::Parse(sources.read(r.file)));
      } catch (const BundleError&) {
        // BundleError is itself a std::exception; this handler has to stand first to let it pass
        // unchanged.
        throw;
      } catch (const std::exception& e) {
        throw BundleError(e.what());
      }
    }
  }
  // Each case above returns or throws, so this is reached just for a kind value that none of them
  // names.
  throw BundleError("unknown asset kind");
}

}  // namespace quill::engine
