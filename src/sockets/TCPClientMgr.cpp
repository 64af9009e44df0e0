/*
 * Maps socket type numbers to groups and passes each script call on to the right one. Results and
 * losses come back through OnGroupConnectResult and OnGroupError, which record and log them before
 * telling the scripts. A replay feeds the same two methods, and NetPacketCenter, from a file, so
 * scripts run the handlers they use with real servers.
 */
#include "sockets/TCPClientMgr.h"

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "sockets/NetPacketCenter.h"
#include "sockets/UINetLoading.h"

namespace quill::sockets {
namespace {

// The static is made on first use and shared by all managers, so a starter can be set before one
// exists.
TCPClientMgr::WaitOverlayStarter& OverlayStarter() {
  static TCPClientMgr::WaitOverlayStarter starter;
  return starter;
}

}  // namespace

TCPClientMgr::~TCPClientMgr() {
  // The observer set by RecordTo captures this manager and must not outlive it.
  NetPacketCenter::SetDispatchObserver(nullptr);
  OnSocketHasError = nullptr;
  OnSocketConnectResult = nullptr;
  // Scripts may still hold a group; its loss report must not reach a manager that is gone.
  // A group nobody else holds closes its connections as it goes.
  for (auto& [type, group] : m_clients) group->SetCbOnSocketError(nullptr);
}

void TCPClientMgr::ShowWaitOverlay(const std::vector<int>& protos) {
  // An unset starter is false, which leads to UINetLoading below.
  if (WaitOverlayStarter starter = OverlayStarter()) {
    starter(kReplyWaitSeconds, protos);
    return;
  }
  try {
    UINetLoading::StartLoading(kReplyWaitSeconds, protos);
  } catch (const std::exception& e) {
    // The overlay only shows the wait; the packet goes out without it.
    engine::LogError(std::string("The network wait overlay cannot be shown: ") + e.what());
  }
}

void TCPClientMgr::SetWaitOverlayStarter(WaitOverlayStarter starter) {
  OverlayStarter() = std::move(starter);
}

std::shared_ptr<WebClientGroup> TCPClientMgr::GetGroup(int socketType) const {
  auto found = m_clients.find(socketType);
  return found == m_clients.end() ? nullptr : found->second;
}

// The only place that adds groups, so each one gets the loss handler and, during a replay, starts
// as not connected.
std::shared_ptr<WebClientGroup> TCPClientMgr::GroupFor(int socketType) {
  auto& group = m_clients[socketType];
  if (!group) {
    group = std::make_shared<WebClientGroup>(socketType);
    group->SetCbOnSocketError(
        [this](const std::shared_ptr<WebClientGroup>& from) { OnGroupError(from); });
    if (replayer_) group->SetReplayedConnection(false);
  }
  return group;
}

void TCPClientMgr::ClearIpPool() {
  for (auto& [type, group] : m_clients) group->ClearIpPool();
}

void TCPClientMgr::ClearIpPool(int socketType) {
  GroupFor(socketType)->ClearIpPool();
}

void TCPClientMgr::AddIpToPool(int socketType, const std::string& ip, const std::string& port) {
  GroupFor(socketType)->AddIPToPool(ip, port);
}

void TCPClientMgr::ConnectSocket(int socketType, int wNum) {
  engine::LogInfo("开始链接Socket " + std::to_string(socketType));
  auto group = GroupFor(socketType);
  group->SetAliveCount(wNum);
  group->BeginConnect(
      [this](const std::shared_ptr<WebClientGroup>& from) { OnGroupConnectResult(from); });
}

void TCPClientMgr::CloseSocket(int SocketType) {
  if (auto group = GetGroup(SocketType)) group->CloseAll();
}

void TCPClientMgr::SendPacket(int cmdID, int SocketType,
                              const std::optional<std::vector<int>>& protoIDs) {
  SendPacket(cmdID, std::nullopt, SocketType, protoIDs);
}

void TCPClientMgr::SendPacket(int cmdID, std::optional<std::vector<std::uint8_t>> packet,
                              int SocketType, const std::optional<std::vector<int>>& protoIDs) {
  // A type without a group drops the packet silently, while a group that is not connected reports
  // through OnSocketHasError. Neither case is recorded or shows the overlay.
  auto group = GetGroup(SocketType);
  if (!group) return;
  if (!group->isConnect()) {
    if (DelegateSocketError callback = OnSocketHasError) callback(group);
    return;
  }
  if (protoIDs && !protoIDs->empty()) ShowWaitOverlay(*protoIDs);
  net::PacketInfo info(cmdID, 0, std::move(packet), SocketType);
  if (recorder_) {
    // Recorded before sending, so the log holds the request ahead of its replies.
    Record(
        PacketLogRecord::Packet(PacketLogRecord::Event::Out, SocketType, cmdID, info.PacketBytes));
  }
  group->SendPacket(info);
}

bool TCPClientMgr::SocketConnected(int socketType) const {
  auto group = GetGroup(socketType);
  return group && group->isConnect();
}

void TCPClientMgr::StartHeatBeat(int socketType) {
  if (auto group = GetGroup(socketType)) group->StartHeatBeat();
}

void TCPClientMgr::Update() {
  if (replayer_) ReplayDueRecords();
  // A copy: a group's step may reach scripts, which may make a new group.
  const auto groups = m_clients;
  for (const auto& [type, group] : groups) group->Update();
}

void TCPClientMgr::OnDestroy() {
  // Cleared first, so closing the groups cannot reach scripts through these callbacks.
  OnSocketHasError = nullptr;
  OnSocketConnectResult = nullptr;
  const auto groups = m_clients;
  for (const auto& [type, group] : groups) group->CloseAll();
}

void TCPClientMgr::test(const std::vector<std::uint8_t>& bb) {
  NetPacketCenter::test(bb);
}

void TCPClientMgr::OnGroupError(const std::shared_ptr<WebClientGroup>& group) {
  if (recorder_) Record(PacketLogRecord::Loss(group->socketType()));
  engine::LogError("Socket " + std::to_string(group->socketType()) + " call error function.");
  // Calling a copy keeps the function alive if the script replaces the callback from inside it.
  if (DelegateSocketError callback = OnSocketHasError) callback(group);
}

void TCPClientMgr::OnGroupConnectResult(const std::shared_ptr<WebClientGroup>& group) {
  if (recorder_) {
    Record(PacketLogRecord::Connect(group->socketType(), group->isConnect()));
  }
  engine::LogInfo("Socket " + std::to_string(group->socketType()) +
                  " connect:" + (group->isConnect() ? "True" : "False"));
  if (DelegateSocketConnect callback = OnSocketConnectResult) callback(group);
}

void TCPClientMgr::RecordTo(const std::string& path) {
  // If the file cannot be opened this throws before the assignment, leaving an earlier recorder in
  // use.
  recorder_ = std::make_unique<PacketRecorder>(path);
  NetPacketCenter::SetDispatchObserver([this](const net::PacketInfo& packet) {
    Record(PacketLogRecord::Packet(PacketLogRecord::Event::In, packet.SocketType, packet.CmdID,
                                   packet.PacketBytes));
  });
}

void TCPClientMgr::ReplayFrom(const std::string& path) {
  replayer_ = std::make_unique<PacketReplayer>(path);
  // Groups that already exist switch here; later ones switch in GroupFor.
  for (auto& [type, group] : m_clients) group->SetReplayedConnection(false);
  engine::LogInfo("Replaying the packet log " + path + "; no server is connected");
}

void TCPClientMgr::Record(PacketLogRecord record) {
  // Callers leave the frame at 0, as it is stamped here. The recorder must be set.
  record.frame = engine::World::Current().time().frameCount;
  recorder_->Write(record);
}

void TCPClientMgr::ReplayDueRecords() {
  // Due records leave the queue before any script runs, so an Update called from a handler cannot
  // play them twice.
  for (PacketLogRecord& record : replayer_->TakeDue(engine::World::Current().time().frameCount)) {
    switch (record.event) {
      case PacketLogRecord::Event::In:
        // A packet logged without a body arrives with an empty one.
        NetPacketCenter::MessageDispatch(std::make_shared<net::PacketInfo>(
            record.cmd, 0, record.body ? std::move(record.body) : std::vector<std::uint8_t>(),
            record.socket));
        break;
      case PacketLogRecord::Event::Connect: {
        auto group = GroupFor(record.socket);
        // Set before the report, because the log line and the scripts read isConnect from the
        // group. With recording also on, the replayed result is written again under the current
        // frame.
        group->SetReplayedConnection(record.ok);
        OnGroupConnectResult(group);
        break;
      }
      case PacketLogRecord::Event::Loss: {
        auto group = GroupFor(record.socket);
        group->SetReplayedConnection(false);
        OnGroupError(group);
        break;
      }
      case PacketLogRecord::Event::Out:
        break;  // what the scripts sent then; they send it again themselves
    }
  }
}

}  // namespace quill::sockets
