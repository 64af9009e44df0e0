/*
 * Routes received packets to the observer, the command's listeners and the scripts' function, and
 * keeps a two-way table between command ids and record types for each socket type. All of it works
 * on the State held by the current World, so what is registered in one World is not seen in
 * another. Registration has to come before the packet: a packet without a listener is not kept for
 * later.
 */
#include "sockets/NetPacketCenter.h"

#include "engine/runtime/World.h"

namespace quill::sockets {

NetPacketCenter::State& NetPacketCenter::Current() {
  return engine::World::Current().services().Get<State>();
}

void NetPacketCenter::RegistLuaReceiveFunc(PostReceiveBytes luaFunc) {
  Current().m_postReceiveBytes = std::move(luaFunc);
}

void NetPacketCenter::RegistLuaReceiveFuncWeb(PostReceiveWeb luaFunc) {
  Current().m_postReceiveWeb = std::move(luaFunc);
}

void NetPacketCenter::RegisterRequest(int CmdID, PacketListener callBack) {
  Current().RegisterRequestList[CmdID].push_back(std::move(callBack));
}

void NetPacketCenter::UnRegisterRequest(int CmdID, const PacketListener& callBack) {
  auto& lists = Current().RegisterRequestList;
  auto found = lists.find(CmdID);
  if (found == lists.end()) return;
  auto& listeners = found->second;
  for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
    if (*it == callBack) {
      // A reverse iterator's base() is one place further on, so next(it).base() is the matched
      // element itself: for index 1 of three, it.base() is index 2 and next(it).base() is index 1.
      // The erase invalidates the iterators, hence the immediate return.
      listeners.erase(std::next(it).base());
      return;
    }
  }
}

// Points into the live table, so later registrations show through it. A command whose listeners
// were all removed gives an empty list, not null.
const std::vector<PacketListener>* NetPacketCenter::GetPacketRegister(int CmdID) {
  auto& lists = Current().RegisterRequestList;
  auto found = lists.find(CmdID);
  return found == lists.end() ? nullptr : &found->second;
}

void NetPacketCenter::MessageDispatch(const std::shared_ptr<net::PacketInfo>& data) {
  if (!data) return;
  State& state = Current();
  if (state.observer) state.observer(*data);
  if (auto found = state.RegisterRequestList.find(data->CmdID);
      found != state.RegisterRequestList.end()) {
    // A copy: listeners may add or remove listeners of this command while they run.
    const std::vector<PacketListener> listeners = found->second;
    for (const PacketListener& listener : listeners) listener(data);
  }
  // Copied for the same reason: the function may replace itself.
  if (PostReceiveBytes receive = state.m_postReceiveBytes) {
    static const std::vector<std::uint8_t> kEmpty;
    receive(data->CmdID, data->SocketType, data->PacketBytes ? *data->PacketBytes : kEmpty);
  }
}

void NetPacketCenter::SetDispatchObserver(DispatchObserver observer) {
  Current().observer = std::move(observer);
}

void NetPacketCenter::MessageDispatchWeb(int msgID, const std::optional<std::string>& mes) {
  if (!mes) return;
  if (PostReceiveWeb receive = Current().m_postReceiveWeb) receive(msgID, *mes);
}

// Keeps ids and types one to one within a socket type by dropping both old partners first. With
// 5-A and 7-B stored, adding 5-B removes A and 7 and leaves only 5-B.
void NetPacketCenter::AddReflect(int CmdId, enSocketType socketType, std::type_index type) {
  State& state = Current();
  auto& byId = state.m_CmdID2Type[socketType];
  auto& byType = state.m_CmdType2ID[socketType];
  if (auto old = byId.find(CmdId); old != byId.end()) byType.erase(old->second);
  if (auto old = byType.find(type); old != byType.end()) byId.erase(old->second);
  // std::type_index has no default constructor, so operator[] could not be used here.
  byId.insert_or_assign(CmdId, type);
  byType.insert_or_assign(type, CmdId);
}

void NetPacketCenter::RemoveReflect(int msgID, enSocketType socketType) {
  State& state = Current();
  auto byId = state.m_CmdID2Type.find(socketType);
  if (byId == state.m_CmdID2Type.end()) return;
  auto entry = byId->second.find(msgID);
  if (entry == byId->second.end()) return;
  // The type side goes first, because its key is read from the entry erased next.
  state.m_CmdType2ID[socketType].erase(entry->second);
  byId->second.erase(entry);
}

std::optional<std::type_index> NetPacketCenter::GetPacketType(int CmdId, int SubCmdId,
                                                              enSocketType socketType) {
  (void)SubCmdId;
  State& state = Current();
  auto byId = state.m_CmdID2Type.find(socketType);
  if (byId == state.m_CmdID2Type.end()) return std::nullopt;
  auto entry = byId->second.find(CmdId);
  if (entry == byId->second.end()) return std::nullopt;
  return entry->second;
}

bool NetPacketCenter::GetPacketID(std::type_index type, int& CmdID, int& subCmdId,
                                  enSocketType socketType) {
  (void)subCmdId;
  State& state = Current();
  auto byType = state.m_CmdType2ID.find(socketType);
  if (byType == state.m_CmdType2ID.end()) return false;
  auto entry = byType->second.find(type);
  if (entry == byType->second.end()) return false;
  CmdID = entry->second;
  return true;
}

void NetPacketCenter::test(const std::vector<std::uint8_t>& bb) {
  if (PostReceiveBytes receive = Current().m_postReceiveBytes) receive(55555, SocketType_Room, bb);
}

}  // namespace quill::sockets
