#pragma once
// The scripts' entry to the game servers: one socket group per socket type, made on first
// use, and a small API keyed by the type number. Connect results and losses reach the
// scripts through two callbacks. A packet sent with reply ids shows the network wait
// overlay until one of them arrives or 10 seconds pass.
//
// A singleton of the World; the start-up component pumps it every frame and closes it at
// quit, after the Lua state.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/runtime/Singletion.h"
#include "sockets/PacketRecorder.h"
#include "sockets/PacketReplayer.h"
#include "sockets/SocketType.h"
#include "sockets/WebClientGroup.h"

namespace quill::sockets {

class TCPClientMgr : public engine::Singletion<TCPClientMgr> {
 public:
  using DelegateSocketError = std::function<void(const std::shared_ptr<WebClientGroup>&)>;
  using DelegateSocketConnect = std::function<void(const std::shared_ptr<WebClientGroup>&)>;
  // Replaces how the wait overlay is shown for reply ids (tests); by default UINetLoading.
  using WaitOverlayStarter = std::function<void(float timeout, const std::vector<int>& protos)>;

  DelegateSocketError OnSocketHasError;
  DelegateSocketConnect OnSocketConnectResult;

  TCPClientMgr() = default;
  ~TCPClientMgr();

  void ClearIpPool();
  void ClearIpPool(int socketType);
  void AddIpToPool(int socketType, const std::string& ip, const std::string& port);
  void ConnectSocket(int socketType, int wNum);
  void CloseSocket(int SocketType);
  void SendPacket(int cmdID, int SocketType, const std::optional<std::vector<int>>& protoIDs);
  void SendPacket(int cmdID, std::optional<std::vector<std::uint8_t>> packet, int SocketType,
                  const std::optional<std::vector<int>>& protoIDs);
  bool SocketConnected(int socketType) const;
  void StartHeatBeat(int socketType);
  void Update();
  void OnDestroy();
  void test(const std::vector<std::uint8_t>& bb);

  // Writes every packet in and out, connect result and loss to a packet log from now on.
  // Throws std::runtime_error when the file cannot be written.
  void RecordTo(const std::string& path);
  // Plays a packet log into the scripts at its recorded frames instead of connecting to
  // any server. Throws std::runtime_error for a file that is not a sound packet log.
  void ReplayFrom(const std::string& path);
  bool Replaying() const { return replayer_ != nullptr; }

  // The group of a type, or none (scripts: TCPClientMgr.Instance:GetGroup(type)).
  std::shared_ptr<WebClientGroup> GetGroup(int socketType) const;
  static void SetWaitOverlayStarter(WaitOverlayStarter starter);

  // How long the overlay of a packet sent with reply ids waits at most.
  static constexpr float kReplyWaitSeconds = 10;

 private:
  std::shared_ptr<WebClientGroup> GroupFor(int socketType);
  static void ShowWaitOverlay(const std::vector<int>& protos);
  void OnGroupError(const std::shared_ptr<WebClientGroup>& group);
  void OnGroupConnectResult(const std::shared_ptr<WebClientGroup>& group);

  void Record(PacketLogRecord record);
  void ReplayDueRecords();

  std::map<int, std::shared_ptr<WebClientGroup>> m_clients;
  std::unique_ptr<PacketRecorder> recorder_;
  std::unique_ptr<PacketReplayer> replayer_;
};

}  // namespace quill::sockets
