/*
 * Runs a set of WebClientUnit connections through a cycle of idle, connecting, in use or timed
 * out, and idle again. BeginConnect queues a waiter and CheckConnectCount opens units on unused
 * addresses; the units' callbacks then move them between the two lists, report a loss or pass
 * packets on. Update must run regularly, because the connect time-out and losses that a unit
 * reports late depend on it. The group must be owned by a shared_ptr: callbacks hold weak pointers
 * to it, and Self locks one.
 */
#include "sockets/WebClientGroup.h"

#include <algorithm>

#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "sockets/NetPacketCenter.h"

namespace quill::sockets {
namespace {

// Does nothing when the unit is absent, which happens when a callback has run CloseAll and emptied
// the lists.
void Remove(std::vector<std::shared_ptr<WebClientUnit>>& list,
            const std::shared_ptr<WebClientUnit>& unit) {
  auto found = std::find(list.begin(), list.end(), unit);
  if (found != list.end()) list.erase(found);
}

}  // namespace

WebClientGroup::WebClientGroup(int socketType) : m_socketType(socketType) {}

// The weak pointers in the units' callbacks have expired by now, so closing a unit cannot call
// back into the dying group.
WebClientGroup::~WebClientGroup() {
  for (auto& unit : m_socketConnected) unit->Close();
  for (auto& unit : m_socketConnecting) unit->Close();
}

bool WebClientGroup::isConnect() const {
  if (replayedConnection_) return *replayedConnection_;
  // Needed because all_of is true for an empty list, which would make a group without connections
  // count as connected.
  if (m_socketConnected.empty()) return false;
  return std::all_of(m_socketConnected.begin(), m_socketConnected.end(),
                     [](const auto& unit) { return unit->isConnect(); });
}

std::shared_ptr<WebClientGroup> WebClientGroup::Clone(int socketType) const {
  auto copy = std::make_shared<WebClientGroup>(socketType);
  // Each address gets a new IPInfo, so the ipUsed marks of the two groups stay independent.
  for (const auto& entry : m_IPPool) copy->AddIPToPool(entry->ip, entry->port);
  return copy;
}

void WebClientGroup::AddIPToPool(const std::string& ip, const std::string& port) {
  auto entry = std::make_shared<IPInfo>();
  entry->index = static_cast<std::int32_t>(m_IPPool.size());
  entry->ip = ip;
  entry->port = port;
  m_IPPool.push_back(std::move(entry));
}

void WebClientGroup::ClearIpPool() {
  // Units share ownership of their address entry, so open connections survive this.
  m_IPPool.clear();
}

void WebClientGroup::SetReplayedConnection(bool connected) {
  replayedConnection_ = connected;
  m_status = connected ? SocketGroupStatus::NormalUse : SocketGroupStatus::WaitForAwake;
  StopTimer();
}

void WebClientGroup::BeginConnect(GroupCallback onSocketResult) {
  if (replayedConnection_) return;  // the recorded results arrive from the log
  if (m_status == SocketGroupStatus::NormalUse) {
    if (onSocketResult) onSocketResult(Self());
    return;
  }
  // Queued before the next test, so that a caller arriving during a running cycle is told with the
  // others.
  if (onSocketResult) m_cbOnConnectResult.push_back(std::move(onSocketResult));
  if (m_status == SocketGroupStatus::StartConnect) return;
  m_status = SocketGroupStatus::StartConnect;
  CheckConnectCount();
}

std::shared_ptr<IPInfo> WebClientGroup::GetNextIp() {
  const int size = static_cast<int>(m_IPPool.size());
  if (size == 0) return nullptr;
  // The pool may have been cleared or refilled with fewer entries since the last call.
  if (m_IpIndexNow < 0 || m_IpIndexNow >= size) m_IpIndexNow = 0;
  const int start = m_IpIndexNow;
  do {
    // The index stays on the address returned; the ipUsed mark set by the unit's BeginConnect
    // makes the next call move on. With three addresses, index 1, and 1 and 2 in use, the search
    // goes 1, 2, 0 and returns 0.
    if (!m_IPPool[m_IpIndexNow]->ipUsed) return m_IPPool[m_IpIndexNow];
    m_IpIndexNow = (m_IpIndexNow + 1) % size;
  } while (m_IpIndexNow != start);
  return nullptr;
}

void WebClientGroup::CheckConnectCount() {
  // Units still connecting count too: with a target of 3, one open and one connecting, the loop
  // opens one more.
  const int alive = static_cast<int>(m_socketConnected.size() + m_socketConnecting.size());
  for (int i = alive; i < m_aliveCount; ++i) {
    std::shared_ptr<IPInfo> address = GetNextIp();
    if (!address) {
      engine::LogInfo("没有可用ip用于链接... " + std::to_string(m_socketType));
      break;
    }
    auto unit = std::make_shared<WebClientUnit>(m_socketType);
    // A strong pointer here would form a ring of group, unit and callback that is never freed.
    std::weak_ptr<WebClientGroup> group = weak_from_this();
    unit->SetSocketErrorCallBack([group](const std::shared_ptr<WebClientUnit>& u) {
      if (auto g = group.lock()) g->OnUnitLost(u);
    });
    unit->SetCbOnReceiveProto([group](const std::shared_ptr<net::PacketInfo>& packet) {
      if (auto g = group.lock()) g->OnUnitPacket(packet);
    });
    unit->SetCbOnSendProto([](const std::shared_ptr<net::PacketInfo>&, bool) {});
    // Listed before BeginConnect, since a unit can report failure from inside that call and is
    // then removed from this list.
    m_socketConnecting.push_back(unit);
    try {
      unit->BeginConnect(address, [group](const std::shared_ptr<WebClientUnit>& u) {
        if (auto g = group.lock()) g->OnUnitConnectResult(u);
      });
    } catch (...) {
      Remove(m_socketConnecting, unit);  // a unit that never started holds nothing
      throw;
    }
  }
  // Also reached when no address was free, so waiters on an empty pool still hear of a time-out
  // after five seconds. A timer already running is not restarted.
  if (!m_checkConnectTimeOut && m_socketConnected.empty()) {
    m_connectTime = 0;
    m_checkConnectTimeOut = true;
  }
}

void WebClientGroup::OnUnitConnectResult(const std::shared_ptr<WebClientUnit>& unit) {
  if (!unit) return;
  // A waiter may drop the last outside reference to the group; this one keeps it alive until the
  // end of the method.
  auto keep = Self();
  try {
    TakeConnectResult(unit);
  } catch (const std::exception& e) {
    // A refill that could not start (a bad port in the pool) arrives here from a network
    // event, which has no caller to tell.
    engine::LogError("Socket group " + std::to_string(m_socketType) + ": " + e.what());
  }
  Remove(m_socketConnecting, unit);  // last, so that it counted as connecting till now
}

void WebClientGroup::TakeConnectResult(const std::shared_ptr<WebClientUnit>& unit) {
  if (unit->isConnect()) {
    // Carries over a StartHeatBeat call made before this unit connected.
    unit->sendHeatBeat = m_NeedHeatBeat;
    m_socketConnected.push_back(unit);
    StopTimer();
    // Only the first success of a cycle tells the waiters. The status changes before they run, so
    // a waiter can send at once.
    if (m_status == SocketGroupStatus::StartConnect) {
      engine::LogInfo("服务器连接成功 " + std::to_string(m_socketType));
      m_status = SocketGroupStatus::NormalUse;
      CallConnectWaiters();
    }
  } else {
    unit->ClearIPInfo();
    CheckConnectCount();  // the failed unit still counts as connecting here
  }
}

void WebClientGroup::OnUnitLost(const std::shared_ptr<WebClientUnit>& unit) {
  if (!unit) return;
  auto keep = Self();
  unit->ClearIPInfo();
  Remove(m_socketConnected, unit);
  if (m_socketType == SocketType_Short) return;
  // While others remain open, the lost unit is replaced without an error callback: with a target
  // of 2 and one left, one is opened.
  if (!m_socketConnected.empty()) {
    try {
      CheckConnectCount();
    } catch (const std::exception& e) {
      engine::LogError("Socket group " + std::to_string(m_socketType) + ": " + e.what());
    }
    return;
  }
  engine::LogInfo("网络错误 连接数为0 需要关闭");
  CloseAll();
  // Called after CloseAll, so the callback can start a new cycle that is not closed again. It runs
  // from a copy because it may replace the stored function.
  if (GroupCallback callback = m_cbOnSocketError) callback(keep);
}

void WebClientGroup::OnUnitPacket(const std::shared_ptr<net::PacketInfo>& packet) {
  if (!packet) return;
  m_lastPacketTimestamp = packet->TimeStamp;
  NetPacketCenter::MessageDispatch(packet);
}

void WebClientGroup::StartHeatBeat() {
  m_NeedHeatBeat = true;
  for (auto& unit : m_socketConnected) unit->sendHeatBeat = true;
}

void WebClientGroup::SendPacket(const net::PacketInfo& packet) {
  // A replayed group may report itself connected, yet it must still send nothing.
  if (!isConnect() || replayedConnection_) return;
  // A copy: a send cannot change the list today, but it costs nothing to be sure.
  const auto units = m_socketConnected;
  for (const auto& unit : units) {
    if (unit->isConnect()) unit->SendPacket(packet);
  }
}

void WebClientGroup::Update() {
  if (m_status == SocketGroupStatus::WaitForAwake) return;
  auto keep = Self();
  // From the last to the first: a unit may leave its list during its own step.
  for (std::size_t i = m_socketConnected.size(); i-- > 0;) {
    // A unit's step can report the loss of the last connection, and CloseAll then empties the
    // list; hence the second bounds test.
    if (i < m_socketConnected.size()) m_socketConnected[i]->Update();
  }
  for (std::size_t i = m_socketConnecting.size(); i-- > 0;) {
    if (i < m_socketConnecting.size()) m_socketConnecting[i]->Update();
  }
  if (m_checkConnectTimeOut) {
    m_connectTime += static_cast<float>(engine::World::Current().time().deltaTime);
    if (m_connectTime >= m_maxTimeOut) {
      // Stopped before the waiters are told, since one of them may begin a new cycle with its own
      // timer.
      StopTimer();
      TimeOutCycle();
    }
  }
  // Tested again because a waiter may have called BeginConnect, which sets StartConnect, and that
  // cycle must not be closed here.
  if (m_status == SocketGroupStatus::TimeOut) CloseAll();
}

void WebClientGroup::TimeOutCycle() {
  const SocketGroupStatus was = m_status;
  m_status = SocketGroupStatus::TimeOut;
  if (was == SocketGroupStatus::NormalUse) {
    if (GroupCallback callback = m_cbOnSocketError) callback(Self());
  } else if (was == SocketGroupStatus::StartConnect) {
    engine::LogInfo("服务器连接超时 " + std::to_string(m_socketType));
    CallConnectWaiters();
  }
}

void WebClientGroup::CallConnectWaiters() {
  // Taken first: a waiter may start the next cycle, whose waiters are not this one's.
  std::vector<GroupCallback> waiters = std::move(m_cbOnConnectResult);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  m_cbOnConnectResult.clear();
  auto self = Self();
  for (const auto& waiter : waiters) waiter(self);
}

void WebClientGroup::StopTimer() {
  m_connectTime = 0;
  m_checkConnectTimeOut = false;
}

void WebClientGroup::CloseAll() {
  engine::LogInfo("关闭连接 " + std::to_string(m_socketType));
  // Taken first: closing a unit may report into this group.
  auto connected = std::move(m_socketConnected);
  auto connecting = std::move(m_socketConnecting);
  m_socketConnected.clear();
  m_socketConnecting.clear();
  // Closing a unit also frees its address for the next cycle.
  for (auto& unit : connected) unit->Close();
  for (auto& unit : connecting) unit->Close();
  m_lastPacketTimestamp = 0;
  m_cbOnConnectResult.clear();
  m_status = SocketGroupStatus::WaitForAwake;
}

}  // namespace quill::sockets
