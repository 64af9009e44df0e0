#pragma once
// The one place through which every received packet reaches its consumers: first the host
// listeners registered for its command, in the order they were added, then the scripts'
// receive function. Listeners do not consume a packet. A listener may register or remove
// listeners while it runs; the change applies to later packets. An error raised by a
// listener or the script function goes up to the producer, and the packet's later
// listeners are not called.
//
// Also the registry between command ids and host record types per socket channel.
//
// A static class for its callers; its state belongs to the current World, so each client
// (and each test) has its own. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "net/PacketInfo.h"
#include "sockets/PacketListener.h"
#include "sockets/SocketType.h"

namespace quill::sockets {

class NetPacketCenter {
 public:
  // (command id, socket type, body); an absent body arrives as an empty one.
  using PostReceiveBytes =
      std::function<void(int cmdID, int socketID, const std::vector<std::uint8_t>& bytes)>;
  using PostReceiveWeb = std::function<void(int cmdID, const std::string& bytes)>;

  // Replace the scripts' receive functions (an empty function clears one).
  static void RegistLuaReceiveFunc(PostReceiveBytes luaFunc);
  static void RegistLuaReceiveFuncWeb(PostReceiveWeb luaFunc);

  static void RegisterRequest(int CmdID, PacketListener callBack);
  // Removes the last added listener equal to callBack; the command's entry stays.
  static void UnRegisterRequest(int CmdID, const PacketListener& callBack);
  // The command's listeners, or none when the command never had any.
  static const std::vector<PacketListener>* GetPacketRegister(int CmdID);

  static void MessageDispatch(const std::shared_ptr<net::PacketInfo>& data);
  // Calls the web receive function with (msgID, mes) when both are there.
  static void MessageDispatchWeb(int msgID, const std::optional<std::string>& mes);

  template <class T>
  static void AddReflect(int CmdId, enSocketType socketType) {
    AddReflect(CmdId, socketType, std::type_index(typeid(T)));
  }
  static void AddReflect(int CmdId, enSocketType socketType, std::type_index type);
  static void RemoveReflect(int msgID, enSocketType socketType);
  // SubCmdId is not used.
  static std::optional<std::type_index> GetPacketType(int CmdId, int SubCmdId,
                                                      enSocketType socketType);
  // By the packet's exact type; CmdID is left alone when it is not registered, and
  // subCmdId is never set.
  template <class T>
  static bool GetPacketID(const T& packet, int& CmdID, int& subCmdId, enSocketType socketType) {
    (void)packet;
    return GetPacketID(std::type_index(typeid(T)), CmdID, subCmdId, socketType);
  }
  static bool GetPacketID(std::type_index type, int& CmdID, int& subCmdId, enSocketType socketType);

  // Sees every dispatched packet first (the packet log); an empty function removes it.
  using DispatchObserver = std::function<void(const net::PacketInfo&)>;
  static void SetDispatchObserver(DispatchObserver observer);

  // Hands bb to the receive function as command 55555 of socket type 1.
  static void test(const std::vector<std::uint8_t>& bb);

  // What the World holds; public only so that the World's service table can make it.
  struct State {
    std::map<int, std::vector<PacketListener>> RegisterRequestList;
    std::map<int, std::map<int, std::type_index>> m_CmdID2Type;
    std::map<int, std::map<std::type_index, int>> m_CmdType2ID;
    PostReceiveBytes m_postReceiveBytes;
    PostReceiveWeb m_postReceiveWeb;
    DispatchObserver observer;
  };

 private:
  static State& Current();
};

}  // namespace quill::sockets
