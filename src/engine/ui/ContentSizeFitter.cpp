/*
 * Resizes the object's rectangle to what its layout group, text or image reports. Apply does the
 * resizing; LateUpdate measures again and calls Apply when the dirty flag is set or a fitted axis
 * no longer matches. Both get their target from SizeFor, so an override that bounds the size
 * affects the check and the resize alike. The two modes are stored in JSON by name.
 */
#include "engine/ui/ContentSizeFitter.h"

#include <nlohmann/json.hpp>

#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace quill::engine::ui {

namespace {
ContentSizeFitter::FitMode ModeByName(const std::string& name) {
  if (name == "MinSize") return ContentSizeFitter::FitMode::MinSize;
  if (name == "PreferredSize") return ContentSizeFitter::FitMode::PreferredSize;
  if (name == "Unconstrained") return ContentSizeFitter::FitMode::Unconstrained;
  // Names are matched exactly, including case, so "minsize" throws instead of falling back to
  // Unconstrained.
  throw std::invalid_argument("a fit mode is Unconstrained, MinSize or PreferredSize, not \"" +
                              name + "\"");
}
const char* ModeName(ContentSizeFitter::FitMode mode) {
  switch (mode) {
    case ContentSizeFitter::FitMode::MinSize:
      return "MinSize";
    case ContentSizeFitter::FitMode::PreferredSize:
      return "PreferredSize";
    default:
      return "Unconstrained";
  }
}
}  // namespace

float ContentSizeFitter::MinSize(int axis) const {
  (void)axis;
  return 0;  // texts and images can shrink to nothing
}

float ContentSizeFitter::PreferredSize(int axis) const {
  // The first component found decides: a group wins over a text and a text over an image, so a
  // background image does not size a group's object. With none of them the result is 0 and a
  // fitted axis collapses.
  if (LayoutGroup* group = gameObject()->GetComponent<LayoutGroup>())
    return axis == 0 ? group->preferredSize().x : group->preferredSize().y;
  if (Text* text = gameObject()->GetComponent<Text>())
    return axis == 0 ? text->preferredWidth() : text->preferredHeight();
  if (Image* image = gameObject()->GetComponent<Image>())
    return axis == 0 ? image->nativeSize().x : image->nativeSize().y;
  return 0;
}

float ContentSizeFitter::SizeFor(int axis, FitMode mode) const {
  return mode == FitMode::MinSize ? MinSize(axis) : PreferredSize(axis);
}

void ContentSizeFitter::Apply() {
  dirty_ = false;
  RectTransform* rect = gameObject()->GetComponent<RectTransform>();
  if (!rect) return;
  // Horizontal first: a wrapped text's preferred height depends on its width.
  if (horizontalFit != FitMode::Unconstrained)
    rect->SetSizeWithCurrentAnchors(0, SizeFor(0, horizontalFit));
  if (verticalFit != FitMode::Unconstrained)
    rect->SetSizeWithCurrentAnchors(1, SizeFor(1, verticalFit));
}

void ContentSizeFitter::LateUpdate() {
  RectTransform* rect = gameObject()->GetComponent<RectTransform>();
  if (!rect) return;
  Vector2 size = rect->size();
  // An unconstrained axis is skipped before it is measured, so its size alone never causes an
  // Apply.
  bool differs = (horizontalFit != FitMode::Unconstrained && SizeFor(0, horizontalFit) != size.x) ||
                 (verticalFit != FitMode::Unconstrained && SizeFor(1, verticalFit) != size.y);
  if (dirty_ || differs) Apply();
}

void ContentSizeFitter::ReadFields(const nlohmann::json& f) {
  // Both strings start as the current modes' names, so a value Read leaves untouched converts back
  // to the same mode.
  std::string h = ModeName(horizontalFit), v = ModeName(verticalFit);
  FieldValues::Read(f, "horizontalFit", h);
  FieldValues::Read(f, "verticalFit", v);
  horizontalFit = ModeByName(h);
  verticalFit = ModeByName(v);
}

nlohmann::json ContentSizeFitter::WriteFields() const {
  return {{"horizontalFit", ModeName(horizontalFit)}, {"verticalFit", ModeName(verticalFit)}};
}

}  // namespace quill::engine::ui
