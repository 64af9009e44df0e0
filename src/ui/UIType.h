#pragma once
// The six window layers, in the values scripts and templates use.

#include <cstdint>
#include <string_view>

namespace quill::ui {

enum class UIType : std::int32_t {
  SceneUI = 0,
  WindowUI = 1,
  WarningUI = 2,
  BannerUI = 3,
  NewPlayerTipUI = 4,
  LoadingUI = 5,
  TypeCount = 6,
};

inline constexpr std::string_view kUITypeNames[] = {"SceneUI",  "WindowUI",       "WarningUI",
                                                    "BannerUI", "NewPlayerTipUI", "LoadingUI"};

inline bool IsLayer(std::int32_t value) {
  return value >= 0 && value < static_cast<std::int32_t>(UIType::TypeCount);
}

}  // namespace quill::ui
