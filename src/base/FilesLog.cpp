#include "base/FilesLog.h"

#include "engine/runtime/Log.h"

namespace quill::fileslog {

void Info(std::string_view text) {
  engine::LogInfo(text);
}
void Warning(std::string_view text) {
  engine::LogWarning(text);
}
void Error(std::string_view text) {
  engine::LogError(text);
}

}  // namespace quill::fileslog
