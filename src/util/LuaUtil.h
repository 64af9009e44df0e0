#pragma once
// Small operations around the Lua state. The host reaches script tables through
// CallLuaFunction everywhere it notifies them; the rest are conversions, random numbers,
// time, child lookups, digests, paths and logging. Not registered with the binding layer.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/runtime/Singletion.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "lua/Convert.h"
#include "lua/Ref.h"

namespace quill::util {

class LuaUtil {
 public:
  // Calls table[name] with exactly `args` (the table is not passed) if it is a function;
  // a null table, a closed state or a missing function does nothing. Script errors
  // propagate as lua::ScriptError.
  static void CallLuaFunction(const lua::Table& table, std::string_view name,
                              const std::vector<lua::Value>& args);
  template <class... A>
  static void CallLuaFunction(const lua::Table& table, std::string_view name, const A&... args) {
    table.CallField(name, args...);
  }

  // Conversions: fractions round to the nearest integer, halves to even; numeric texts
  // are parsed; values with no numeric form raise std::invalid_argument.
  static std::int32_t Int(const lua::Value& o);
  static std::int64_t Long(const lua::Value& o);
  static std::int32_t Int(double o);
  static std::int64_t Long(double o);
  static std::int32_t Int(const std::string& o);
  static std::int64_t Long(const std::string& o);
  // As a float, rounded to two decimal places, halves to even: Float(1.005) is 1, since
  // the float nearest to 1.005 lies just below it.
  static float Float(double o);
  static float Float(const std::string& o);
  static float Float(const lua::Value& o);

  // min <= result < max.
  static int Random(int min, int max);
  // min <= result <= max.
  static float Random(float min, float max);
  // The text after its last "_" (all of it when there is none).
  static std::string Uid(const std::string& uid);
  // Milliseconds since 1970-01-01 00:00 UTC.
  static std::int64_t GetTime();

  static engine::GameObject* Child(engine::GameObject* go, const std::string& subnode);
  // Below go's parent; throws std::invalid_argument when go has no parent.
  static engine::GameObject* Peer(engine::GameObject* go, const std::string& subnode);
  template <class T>
  static T* Get(engine::GameObject* go, const std::string& subnode) {
    engine::GameObject* child = Child(go, subnode);
    return child ? child->GetComponent<T>() : nullptr;
  }
  // Removes every T of the object, adds a new one and returns it.
  template <class T>
  static T* Add(engine::GameObject* go) {
    if (!go) return nullptr;
    for (T* old : go->GetComponents<T>()) engine::DestroyImmediate(old);
    return go->AddComponent<T>();
  }
  // Destroys every child, from the last to the first.
  static void ClearChild(engine::Transform* go);
  // A full collection of the Lua state.
  static void ClearMemory();

  // The whole file as UTF-8 text (a UTF-8 or UTF-16 byte-order mark is honoured and
  // dropped); throws std::runtime_error when the file cannot be read.
  static std::string GetFileText(const std::string& path);
  static bool NetAvailable();
  static bool IsWifi();
  static std::string AppContentPath();
  static void Log(const std::string& str);
  static void LogWarning(const std::string& str);
  static void LogError(const std::string& str);
  static int CheckRuntimeFile() { return 0; }
  static std::optional<std::vector<lua::Value>> CallMethod(const std::string& module,
                                                           const std::string& func,
                                                           const std::vector<lua::Value>& args);
  static bool CheckEnvironment() { return true; }

  // MD5 of the text's UTF-8 bytes, lowercase.
  static std::string md5(const std::string& source);
  // MD5 of the file, lowercase; throws "md5file() fail, error:" + cause.
  static std::string md5file(const std::string& file);
  // MD5 of the file read in 16384-byte blocks, UPPERCASE; throws std::invalid_argument
  // "<path>, 不存在" when the file does not exist.
  static std::string md5fileByHashAlgorithm(const std::string& path);
};

// The random source of LuaUtil.Random, one per client.
struct LuaUtilRandom : engine::Singletion<LuaUtilRandom> {
  std::mt19937 engine{std::random_device{}()};
};

}  // namespace quill::util
