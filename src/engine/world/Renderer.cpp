/*
 * Keeps a renderer's material slots and moves them in and out of JSON fields. materials_ and
 * instanced_ run in parallel: a true flag marks a material made for this renderer alone, a false
 * one a material that others may hold too. The shared accessors hand out slots as they are, while
 * material() and materials() first replace shared ones with copies, so that edits stay with this
 * renderer. ReadFields fills the slots through MaterialFromJson, from SharedRefs keys or inline
 * descriptions, and WriteFields writes keys.
 */
#include "engine/world/Renderer.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/world/SharedRefs.h"

namespace quill::engine {

namespace {

using nlohmann::json;

float Number(const json& v, const std::string& what) {
  if (!v.is_number()) throw std::invalid_argument(what + " must be a number");
  return v.get<float>();
}

std::array<float, 4> Numbers4(const json& v, const std::string& what, std::size_t least) {
  if (!v.is_array() || v.size() < least || v.size() > 4)
    throw std::invalid_argument(what + " must be an array of " + std::to_string(least) +
                                " to 4 numbers");
  // Places not given keep these defaults, so a colour [1, 0.5, 0] becomes 1, 0.5, 0, 1 and is
  // opaque.
  std::array<float, 4> out{0, 0, 0, 1};
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = Number(v[i], what);
  return out;
}

std::shared_ptr<Material> MaterialFromJson(const json& m) {
  if (m.is_string()) {
    // An empty key makes an empty slot, so the materials after it keep their positions.
    if (m.get<std::string>().empty()) return nullptr;
    auto found = SharedRefs::Instance().Find<Material>(m.get<std::string>());
    if (!found)
      throw std::invalid_argument("material \"" + m.get<std::string>() + "\" is not loaded");
    return found;
  }
  if (!m.is_object())
    throw std::invalid_argument("a material is a key or an object with a \"shader\"");
  auto material = std::make_shared<Material>(m.value("shader", std::string("Quill/Unlit")),
                                             m.value("name", std::string()));
  if (m.contains("renderQueue"))
    material->SetRenderQueue(static_cast<int>(Number(m["renderQueue"], "renderQueue")));
  // Applies one optional group of named properties: a missing group is skipped, and one that is
  // not an object throws.
  auto each = [&](const char* key, auto apply) {
    if (!m.contains(key)) return;
    if (!m[key].is_object()) throw std::invalid_argument(std::string(key) + " must be an object");
    for (const auto& [name, value] : m[key].items()) apply(name, value);
  };
  each("colors", [&](const std::string& n, const json& v) {
    auto c = Numbers4(v, "colour \"" + n + "\"", 3);
    material->SetColor(n, Color(c[0], c[1], c[2], c[3]));
  });
  each("floats", [&](const std::string& n, const json& v) {
    material->SetFloat(n, Number(v, "float \"" + n + "\""));
  });
  each("vectors", [&](const std::string& n, const json& v) {
    auto c = Numbers4(v, "vector \"" + n + "\"", 4);
    material->SetVector(n, Vector4(c[0], c[1], c[2], c[3]));
  });
  each("textureOffsets", [&](const std::string& n, const json& v) {
    auto c = Numbers4(v, "offset \"" + n + "\"", 2);
    material->SetTextureOffset(n, Vector2(c[0], c[1]));
  });
  each("textureScales", [&](const std::string& n, const json& v) {
    auto c = Numbers4(v, "scale \"" + n + "\"", 2);
    material->SetTextureScale(n, Vector2(c[0], c[1]));
  });
  return material;
}

}  // namespace

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  materials_ = std::move(materials);
  // Keeps both vectors the same length and counts the new materials as shared; a stale true flag
  // would let material() hand out one that other renderers hold.
  instanced_.assign(materials_.size(), false);
}

const std::shared_ptr<Material>& Renderer::sharedMaterial() const {
  // The function returns a reference, so the empty answer needs an object that outlives the call.
  static const std::shared_ptr<Material> none;
  return materials_.empty() ? none : materials_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (materials_.empty()) {
    materials_.push_back(std::move(material));
    instanced_.push_back(false);
  } else {
    materials_.front() = std::move(material);
    instanced_.front() = false;
  }
}

Material& Renderer::material() {
  // SetSharedMaterial clears the flag, so a default material made here is copied once more below
  // and the slot ends up instanced.
  if (materials_.empty() || !materials_.front()) SetSharedMaterial(std::make_shared<Material>());
  if (!instanced_.front()) {
    materials_.front() = std::make_shared<Material>(*materials_.front(), true);
    instanced_.front() = true;
  }
  return *materials_.front();
}

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  // Does for each slot what material() does for the first, except that an empty list stays empty.
  for (std::size_t i = 0; i < materials_.size(); ++i) {
    if (!materials_[i]) materials_[i] = std::make_shared<Material>();
    if (!instanced_[i]) {
      materials_[i] = std::make_shared<Material>(*materials_[i], true);
      instanced_[i] = true;
    }
  }
  return materials_;
}

bool Renderer::HasMaterialInstance(std::size_t slot) const {
  return slot < instanced_.size() && instanced_[slot];
}

std::shared_ptr<const Texture> Renderer::texture() const {
  const auto& m = sharedMaterial();
  return m ? m->mainTexture() : nullptr;
}

void Renderer::SetTexture(std::shared_ptr<const Texture> texture) {
  if (!sharedMaterial()) {
    // Clearing the texture of an empty slot needs no material, so none is made.
    if (!texture) return;
    SetSharedMaterial(std::make_shared<Material>());
    // Must follow SetSharedMaterial, which clears the flag; otherwise material() would copy the
    // new material again.
    instanced_.front() = true;  // made for this renderer alone
  }
  materials_.front()->SetMainTexture(std::move(texture));
}

void Renderer::ReadFields(const json& fields) {
  // Absent numbers go back to their defaults, while an absent scale and offset or material list
  // leaves the current one.
  lightmapIndex = fields.value("lightmapIndex", -1);
  sortingOrder = fields.value("sortingOrder", 0);
  if (fields.contains("lightmapScaleOffset"))
    lightmapScaleOffset = fields["lightmapScaleOffset"].get<std::array<float, 4>>();
  if (fields.contains("materials")) {
    const json& list = fields["materials"];
    if (!list.is_array()) throw std::invalid_argument("\"materials\" must be an array");
    // Gathered aside first, so an entry that throws leaves the current slots untouched.
    std::vector<std::shared_ptr<Material>> materials;
    for (const json& m : list) materials.push_back(MaterialFromJson(m));
    SetSharedMaterials(std::move(materials));
  }
}

json Renderer::WriteFields() const {
  json fields = {{"lightmapIndex", lightmapIndex},
                 {"lightmapScaleOffset", lightmapScaleOffset},
                 {"sortingOrder", sortingOrder}};
  if (!materials_.empty()) {
    json list = json::array();
    // A material first described inline is written as a key too, to be looked up through
    // SharedRefs when read.
    for (const auto& m : materials_) list.push_back(SharedRefs::Instance().Key(m));
    fields["materials"] = list;
  }
  return fields;
}

}  // namespace quill::engine
