/*
 * Implements the script-side helpers: calls into Lua tables, number conversion, random values,
 * child lookup, file text, digests and logging. Conversions run in stages: a Lua value or text
 * first becomes a double through NumberOf or ParseNumber, and the double overloads then do the
 * rounding and range checks. File digests share DigestFile and differ in block size, letter case
 * and error reporting. The random functions share the one engine held by LuaUtilRandom.
 */
#include "util/LuaUtil.h"

#include "base/Md5Digest.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "base/TextEncoding.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "host/AppPaths.h"
#include "host/LuaManager.h"
#include "util/NetworkProbe.h"

namespace quill::util {

namespace {

double RoundHalfEven(double v) {
  // nearbyint honours the current rounding mode, which is round-to-nearest-even.
  return std::nearbyint(v);
}

// Rounds first and checks the range afterwards, so the limit applies to the value actually
// returned: for 32 bits 2147483647.4 becomes 2147483647, while 2147483647.5 rounds to 2147483648
// and throws.
template <class T>
T ToInteger(double v, const char* what) {
  if (!std::isfinite(v))
    throw std::invalid_argument(std::string(what) + ": the value is not a finite number");
  double r = RoundHalfEven(v);
  // The upper bound is the negated minimum, a power of two that a double holds exactly. The 64-bit
  // maximum has no exact double and would round up to 2^63, letting that value through to an
  // undefined cast.
  if (r < static_cast<double>(std::numeric_limits<T>::min()) ||
      r >= -static_cast<double>(std::numeric_limits<T>::min()))
    throw std::overflow_error(std::string(what) + ": the value is out of range");
  return static_cast<T>(r);
}

double ParseNumber(const std::string& text, const char* what) {
  std::size_t used = 0;
  double v = 0;
  try {
    // stod skips leading blanks and stops at the first character it can't use. The loop below then
    // allows trailing blanks, so "12 " gives 12 while "12a" is refused.
    v = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  while (used < text.size() && std::isspace(static_cast<unsigned char>(text[used]))) ++used;
  if (text.empty() || used != text.size())
    throw std::invalid_argument(std::string(what) + ": \"" + text + "\" is not a number");
  return v;
}

// Strings and booleans convert as well as numbers, true being 1 and false 0; nil, tables and other
// types throw. The caller's name in what starts the message.
double NumberOf(const lua::Value& o, const char* what) {
  switch (o.Type()) {
    case LUA_TNUMBER:
      return o.As<double>();
    case LUA_TSTRING:
      return ParseNumber(o.As<std::string>(), what);
    case LUA_TBOOLEAN:
      return o.As<bool>() ? 1 : 0;
    default:
      throw std::invalid_argument(std::string(what) + ": the value has no numeric form");
  }
}

// The block size affects only how the file is read, not the digest.
std::string DigestFile(std::ifstream& in, std::size_t block, bool upper) {
  base::Md5Digest digest;
  std::vector<char> buffer(block);
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually comes up short and sets the fail bit, yet its bytes still count: 40000
    // bytes in blocks of 16384 arrive as 16384, 16384 and 7232.
    if (in.gcount() > 0) digest.Update(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end sets only the eof and fail bits; bad marks a real read error, which must not
  // yield a digest of half a file.
  if (in.bad()) throw std::runtime_error("read error");
  return digest.FinishHex(upper ? base::HexCase::Upper : base::HexCase::Lower);
}

engine::GameObject* Descend(engine::Transform* from, const std::string& path) {
  if (!from) return nullptr;
  engine::Transform* found = from->Find(path);
  return found ? found->gameObject() : nullptr;
}

}  // namespace

void LuaUtil::CallLuaFunction(const lua::Table& table, std::string_view name,
                              const std::vector<lua::Value>& args) {
  lua_State* L = table.State();
  if (!L) return;
  // Taken before PrepareCallField pushes anything, so it names the first slot above what the stack
  // held on entry.
  const int base = lua_gettop(L) + 1;
  const int pushed = lua::PrepareCallField(L, table, name);
  // Must come before the arguments are pushed, or they would stay on the stack with no call to
  // consume them.
  if (pushed == lua::kNothingToCall) return;
  for (const lua::Value& arg : args) arg.Push(L);
  lua::FinishCallField(L, base, pushed + static_cast<int>(args.size()));
}

std::int32_t LuaUtil::Int(double o) {
  return ToInteger<std::int32_t>(o, "Int");
}
std::int64_t LuaUtil::Long(double o) {
  return ToInteger<std::int64_t>(o, "Long");
}
std::int32_t LuaUtil::Int(const std::string& o) {
  return Int(ParseNumber(o, "Int"));
}
std::int64_t LuaUtil::Long(const std::string& o) {
  return Long(ParseNumber(o, "Long"));
}
std::int32_t LuaUtil::Int(const lua::Value& o) {
  return Int(NumberOf(o, "Int"));
}
std::int64_t LuaUtil::Long(const lua::Value& o) {
  return Long(NumberOf(o, "Long"));
}

float LuaUtil::Float(double o) {
  // Narrowing to float first makes the result depend on the float's value, not the double's.
  // Halves go to the even hundredth: 0.125 gives 12.5, then 12, then 0.12, while 0.375 gives 0.38.
  auto single = static_cast<double>(static_cast<float>(o));
  return static_cast<float>(RoundHalfEven(single * 100.0) / 100.0);
}
float LuaUtil::Float(const std::string& o) {
  return Float(ParseNumber(o, "Float"));
}
float LuaUtil::Float(const lua::Value& o) {
  return Float(NumberOf(o, "Float"));
}

int LuaUtil::Random(int min, int max) {
  // An empty or reversed range returns min, which also keeps the distribution's bounds in order.
  // Its upper bound is inclusive, hence max - 1 below: Random(1, 4) yields 1, 2 or 3.
  if (max <= min) return min;
  return std::uniform_int_distribution<int>(min, max - 1)(LuaUtilRandom::Instance().engine);
}

float LuaUtil::Random(float min, float max) {
  if (max <= min) return min;
  float v = std::uniform_real_distribution<float>(min, max)(LuaUtilRandom::Instance().engine);
  // Rounding inside the distribution must not carry the result past max.
  return v > max ? max : v;
}

std::string LuaUtil::Uid(const std::string& uid) {
  std::size_t underscore = uid.rfind('_');
  // "a_b_7" gives "7", and a text ending in "_" gives an empty string.
  return underscore == std::string::npos ? uid : uid.substr(underscore + 1);
}

std::int64_t LuaUtil::GetTime() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

engine::GameObject* LuaUtil::Child(engine::GameObject* go, const std::string& subnode) {
  return go ? Descend(go->transform(), subnode) : nullptr;
}

engine::GameObject* LuaUtil::Peer(engine::GameObject* go, const std::string& subnode) {
  if (!go) return nullptr;
  engine::Transform* parent = go->transform()->parent();
  // A null object is answered with null, but an object at the root of the scene is treated as a
  // caller's error.
  if (!parent) throw std::invalid_argument("Peer: " + go->name() + " has no parent");
  return Descend(parent, subnode);
}

void LuaUtil::ClearChild(engine::Transform* go) {
  if (!go) return;
  // Counting down keeps the remaining indices valid whether or not Destroy detaches a child at
  // once. With no children the body never runs.
  for (std::size_t i = go->childCount(); i-- > 0;) engine::Destroy(go->GetChild(i)->gameObject());
}

void LuaUtil::ClearMemory() {
  // The host has no separate managed heap; unused resources are released by the resource
  // manager's own reference counts. What remains is the Lua state's collection.
  if (host::LuaManager* manager = host::LuaManager::InstanceIfExists()) manager->LuaGC();
}

std::string LuaUtil::GetFileText(const std::string& path) {
  // Binary mode hands the bytes over as stored, so the decoder sees the byte-order mark.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("GetFileText: cannot open " + path);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string bytes = buffer.str();
  return base::DecodeTextWithBom(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

bool LuaUtil::NetAvailable() {
  return NetworkProbe().Reachability() != NetworkProbe::Reach::None;
}

bool LuaUtil::IsWifi() {
  return NetworkProbe().Reachability() == NetworkProbe::Reach::LocalAreaNetwork;
}

std::string LuaUtil::AppContentPath() {
  return host::AppPaths::AppDataPath() + "/StreamingAssets/";
}

void LuaUtil::Log(const std::string& str) {
  engine::LogInfo(str);
}
void LuaUtil::LogWarning(const std::string& str) {
  engine::LogWarning(str);
}
void LuaUtil::LogError(const std::string& str) {
  engine::LogError(str);
}

std::optional<std::vector<lua::Value>> LuaUtil::CallMethod(const std::string& module,
                                                           const std::string& func,
                                                           const std::vector<lua::Value>& args) {
  // The function is looked up by its dotted name, such as "Module.func".
  return host::LuaManager::Instance()->CallFunction(module + "." + func, args);
}

std::string LuaUtil::md5(const std::string& source) {
  base::Md5Digest digest;
  digest.Update(source.data(), source.size());
  return digest.FinishHex();
}

std::string LuaUtil::md5file(const std::string& file) {
  // Open and read errors are both caught here, so callers see one exception type with one prefix.
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file);
    return DigestFile(in, 1 << 16, false);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
  }
}

std::string LuaUtil::md5fileByHashAlgorithm(const std::string& path) {
  std::error_code ec;
  // The error_code form returns false instead of throwing when the path can't be examined.
  // Directories are refused here too.
  if (!std::filesystem::is_regular_file(path, ec))
    throw std::invalid_argument("<" + path + ">, 不存在");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return DigestFile(in, 16384, true);
}

}  // namespace quill::util
