#pragma once
// The template of a scene object, as a bundle holds it (scripts call it GameObject):
// Instantiate copies it into the scene.

#include <memory>
#include <string>

#include "engine/assets/Asset.h"
#include "engine/templates/Template.h"

namespace quill::engine {

class TemplateAsset final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::kTemplate;
  TemplateAsset(std::string name, ObjectId bundle, std::shared_ptr<const Template> value)
      : Asset(std::move(name), bundle), template_(std::move(value)) {}
  AssetKind kind() const noexcept override { return kKind; }
  const Template& value() const noexcept { return *template_; }
  const std::shared_ptr<const Template>& shared() const noexcept { return template_; }

 private:
  std::shared_ptr<const Template> template_;
};

}  // namespace quill::engine
