/*
 * Builds the text that describes an activity call by its argument and result types, without
 * looking at the argument values.
 */
#include "platform/HostActivity.h"

namespace quill::platform {

std::string HostActivity::Signature(std::span<const ActivityArgument> arguments,
                                    ActivityResultKind kind) {
  std::string signature = "(";
  for (const ActivityArgument& argument : arguments) {
    signature += std::holds_alternative<std::string>(argument) ? "Ljava/lang/String;" : "I";
  }
  signature += ")";
  // No arguments and a Void result give "()V"; one int with a String result gives
  // "(I)Ljava/lang/String;".
  signature += kind == ActivityResultKind::Void     ? "V"
               : kind == ActivityResultKind::String ? "Ljava/lang/String;"
                                                    : "I";
  return signature;
}

}  // namespace quill::platform
