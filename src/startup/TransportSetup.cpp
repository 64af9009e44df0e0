#include "startup/TransportSetup.h"

#include <chrono>
#include <filesystem>
#include <string>

#include "engine/runtime/Log.h"
#include "host/AppPaths.h"
#include "host/Settings.h"
#include "transport/TransportSettings.h"

namespace quill::startup {

namespace {

namespace fs = std::filesystem;

// A duration setting in seconds; a missing, non-numeric or out-of-range one (0 only where it
// means "no limit") keeps the shipped value.
void ReadSeconds(const host::Settings& settings, const char* key, std::chrono::milliseconds& value,
                 bool zeroMeansNone = false) {
  const double seconds = settings.GetDouble(key, -1);
  if (seconds > 0 && seconds < 1e9)
    value = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
  else if (seconds == 0 && zeroMeansNone)
    value = std::chrono::milliseconds(0);
}

void ReadBytes(const host::Settings& settings, const char* key, std::size_t& value) {
  const double bytes = settings.GetDouble(key, -1);
  if (bytes >= 1 && bytes < 1e15) value = static_cast<std::size_t>(bytes);
}

// Relative to the app package; a file that cannot be read is logged and left out, so that
// the system's authorities still serve (they verify as strictly).
std::string CaFile(const host::Settings& settings) {
  const std::string named = settings.GetString("transport.caFile", "");
  if (named.empty()) return {};
  fs::path path(named);
  if (path.is_relative()) path = fs::path(host::AppPaths::AppDataPath()) / path;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    engine::LogError("the CA file " + path.string() +
                     " (setting transport.caFile) cannot be read: TLS connections trust the "
                     "system's authorities only");
    return {};
  }
  return path.string();
}

}  // namespace

void ApplyTransportSettings() {
  const host::Settings& settings = host::Settings::Instance();
  transport::TransportDefaults d;  // what the client ships with, for every key not set
  d.extraCaFile = CaFile(settings);
  ReadSeconds(settings, "transport.connectTimeoutSeconds", d.connectTimeout);
  ReadSeconds(settings, "transport.closeTimeoutSeconds", d.closeTimeout);
  ReadSeconds(settings, "transport.lowSpeedSeconds", d.stallTimeout);
  ReadBytes(settings, "transport.lowSpeedBytesPerSecond", d.lowSpeedLimit);
  ReadSeconds(settings, "transport.requestTimeoutSeconds", d.requestTimeout, true);
  ReadBytes(settings, "transport.maxWebSocketMessageBytes", d.maxWebSocketMessage);
  ReadBytes(settings, "transport.maxSendQueueBytes", d.maxWebSocketSendQueue);
  transport::SetTransportDefaults(d);
}

}  // namespace quill::startup
