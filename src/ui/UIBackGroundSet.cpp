/*
 * Centres an image on its parent and sizes it once, in Awake, from the canvas metrics held by
 * ScreenRatioInfo. The ratio comes from the texture, the stored field or the screen, in that order
 * of preference, and decides which canvas side is matched exactly.
 */
#include "ui/UIBackGroundSet.h"

#include <nlohmann/json.hpp>

#include "engine/scene/FieldValues.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/ScreenRatioInfo.h"

namespace quill::ui {

void UIBackGroundSet::Awake() {
  engine::ui::Image* image = gameObject()->GetComponent<engine::ui::Image>();
  if (!image) {
    // The return is needed, since the code below dereferences image.
    engine::Destroy(this);
    return;
  }
  engine::ui::RectTransform& rect = image->rectTransform();
  rect.SetAnchorMin({0.5f, 0.5f});
  rect.SetAnchorMax({0.5f, 0.5f});
  rect.SetAnchoredPosition({0, 0});
  const ScreenRatioInfo& info = ScreenRatioInfo::Instance();
  const auto& sprite = image->sprite();
  // Without a sprite there is no shape to preserve, so the image simply takes the canvas size.
  if (JustFullScreen || !sprite) {
    rect.SetSizeDelta({info.CanvasRealWidth, info.CanvasRealHeight});
    return;
  }
  float r = UseRatio;
  if (UseImageRatio && sprite->texture && sprite->texture->height > 0) {
    r = static_cast<float>(sprite->texture->width) / static_cast<float>(sprite->texture->height);
    // Stored back, so WriteFields afterwards gives the measured ratio instead of the configured
    // one.
    UseRatio = r;
  }
  if (!(r > 0)) r = info.ScreenRatio > 0 ? info.ScreenRatio : 1;  // a ratio of 0 would divide by 0
  // On a 1920 by 1080 canvas with ScreenRatio 1.778, a 1024 by 768 texture has r = 1.333 and
  // becomes 1920 by 1440, while r = 2 gives 2160 by 1080.
  if (r < info.ScreenRatio) {
    rect.SetSizeDelta({info.CanvasRealWidth, info.CanvasRealWidth / r});
  } else {
    rect.SetSizeDelta({info.CanvasRealHeight * r, info.CanvasRealHeight});
  }
}

void UIBackGroundSet::ReadFields(const nlohmann::json& f) {
  engine::FieldValues::Read(f, "JustFullScreen", JustFullScreen);
  engine::FieldValues::Read(f, "UseImageRatio", UseImageRatio);
  engine::FieldValues::Read(f, "UseRatio", UseRatio);
}

nlohmann::json UIBackGroundSet::WriteFields() const {
  return {
      {"JustFullScreen", JustFullScreen}, {"UseImageRatio", UseImageRatio}, {"UseRatio", UseRatio}};
}

}  // namespace quill::ui
