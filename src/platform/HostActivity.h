#pragma once
// The current activity of the app, as the host calls it: an instance method by name with
// a few String and int arguments, answering nothing, a String or an int. On a phone that
// is the Android activity; on the desktop it is DesktopActivity, which keeps the same
// method names, argument lists and result types.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quill::platform {

using ActivityArgument = std::variant<std::string, std::int32_t>;

enum class ActivityResultKind { Void, String, Int };

// A call the activity cannot take: no such method or signature, or the method failed.
class ActivityCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HostActivity {
 public:
  virtual ~HostActivity() = default;

  // The activity's class name, as the host refers to it.
  virtual std::string ClassName() const = 0;

  // Runs `method` with `arguments`, expecting a result of `kind`; throws ActivityCallError.
  // The result is "" / 0 for a void method.
  struct Result {
    std::string text;
    std::int32_t number = 0;
  };
  virtual Result Invoke(std::string_view method, std::span<const ActivityArgument> arguments,
                        ActivityResultKind kind) = 0;

  void Call(std::string_view method, std::initializer_list<ActivityArgument> arguments = {}) {
    Invoke(method, std::span(arguments.begin(), arguments.size()), ActivityResultKind::Void);
  }
  std::string CallString(std::string_view method,
                         std::initializer_list<ActivityArgument> arguments = {}) {
    return Invoke(method, std::span(arguments.begin(), arguments.size()),
                  ActivityResultKind::String)
        .text;
  }
  std::int32_t CallInt(std::string_view method,
                       std::initializer_list<ActivityArgument> arguments = {}) {
    return Invoke(method, std::span(arguments.begin(), arguments.size()), ActivityResultKind::Int)
        .number;
  }

  // A JNI-style signature, "(Ljava/lang/String;I)V", for error messages.
  static std::string Signature(std::span<const ActivityArgument> arguments,
                               ActivityResultKind kind);
};

}  // namespace quill::platform
