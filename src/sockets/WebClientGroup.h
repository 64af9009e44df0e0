#pragma once
// The connection to one kind of game server: a pool of addresses, a number of connection
// units kept alive on distinct addresses, a connect time-out, and one report of the first
// successful connect and of the loss of the last connection. Each packet is sent on every
// open connection; every received packet goes to NetPacketCenter.
//
// Main thread only. Groups are held by std::shared_ptr (the socket manager and scripts
// share them).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/PacketInfo.h"
#include "sockets/IPInfo.h"
#include "sockets/WebClientUnit.h"

namespace quill::sockets {

enum class SocketGroupStatus : std::int32_t {
  WaitForAwake = 0,  // idle
  StartConnect = 1,  // a connect cycle runs
  NormalUse = 2,     // connected
  TimeOut = 3,       // the cycle timed out; closed in the same step
};

class WebClientGroup : public std::enable_shared_from_this<WebClientGroup> {
 public:
  using GroupCallback = std::function<void(const std::shared_ptr<WebClientGroup>&)>;

  explicit WebClientGroup(int socketType);
  ~WebClientGroup();
  WebClientGroup(const WebClientGroup&) = delete;
  WebClientGroup& operator=(const WebClientGroup&) = delete;

  int socketType() const { return m_socketType; }
  SocketGroupStatus status() const { return m_status; }
  // At least one unit connected, and every connected unit open.
  bool isConnect() const;

  // A new idle group of that type with the same addresses, in order; nothing else.
  std::shared_ptr<WebClientGroup> Clone(int socketType) const;
  void AddIPToPool(const std::string& ip, const std::string& port);
  void ClearIpPool();
  void SetAliveCount(int count) { m_aliveCount = count; }
  void SetCbOnSocketError(GroupCallback onSocketError) {
    m_cbOnSocketError = std::move(onSocketError);
  }
  // Starts a connect cycle, or joins the running one; every waiter is told once, when it
  // ends. When connected, tells the caller at once.
  void BeginConnect(GroupCallback onSocketResult);
  void StartHeatBeat();
  // On every open connection when connected; dropped otherwise.
  void SendPacket(const net::PacketInfo& packet);
  void Update();
  void CloseAll();

  // Packet replay: from now on the group reports this connection state (NormalUse or
  // WaitForAwake) instead of its units', opens nothing and sends nothing.
  void SetReplayedConnection(bool connected);

  // For scripts and tests: the pool and the units.
  const std::vector<std::shared_ptr<IPInfo>>& ipPool() const { return m_IPPool; }
  std::size_t connectedCount() const { return m_socketConnected.size(); }
  std::size_t connectingCount() const { return m_socketConnecting.size(); }
  int aliveCount() const { return m_aliveCount; }
  std::int64_t lastPacketTimestamp() const { return m_lastPacketTimestamp; }

 private:
  std::shared_ptr<IPInfo> GetNextIp();
  void CheckConnectCount();
  void OnUnitConnectResult(const std::shared_ptr<WebClientUnit>& unit);
  void TakeConnectResult(const std::shared_ptr<WebClientUnit>& unit);
  void OnUnitLost(const std::shared_ptr<WebClientUnit>& unit);
  void OnUnitPacket(const std::shared_ptr<net::PacketInfo>& packet);
  void StopTimer();
  void TimeOutCycle();
  void CallConnectWaiters();
  std::shared_ptr<WebClientGroup> Self() { return weak_from_this().lock(); }

  int m_socketType;
  SocketGroupStatus m_status = SocketGroupStatus::WaitForAwake;
  std::vector<std::shared_ptr<IPInfo>> m_IPPool;
  int m_IpIndexNow = 0;
  std::vector<std::shared_ptr<WebClientUnit>> m_socketConnected;
  std::vector<std::shared_ptr<WebClientUnit>> m_socketConnecting;
  int m_aliveCount = 1;
  std::vector<GroupCallback> m_cbOnConnectResult;
  GroupCallback m_cbOnSocketError;
  bool m_checkConnectTimeOut = false;
  float m_maxTimeOut = 5;
  float m_connectTime = 0;
  std::int64_t m_lastPacketTimestamp = -1;
  bool m_NeedHeatBeat = false;
  std::optional<bool> replayedConnection_;
};

}  // namespace quill::sockets
