// The game-server connections as scripts reach them: the socket types, PacketInfo and
// CProtoInfo, NetPacketCenter, WebClientUnit, WebClientGroup with its IPInfo records,
// TCPClientMgr and IPConfig. Bodies cross as Lua strings, embedded zeros intact.
#include "lua/Bind.h"
#include "sockets/CProtoInfo.h"
#include "sockets/IPConfig.h"
#include "sockets/NetPacketCenter.h"
#include "sockets/TCPClientMgr.h"

// The socket manager lives as long as the client's World, longer than any Lua state in it.
QUILL_LUA_OUTLIVES_STATES(quill::sockets::TCPClientMgr);

namespace quill::sockets {

// Adds the entries to m in chained calls. Each Doc describes the entry just before it, so a new
// entry goes in together with its Doc. Members whose C++ signature already suits scripts are bound
// directly; a lambda stands in where a Lua number must become another type, an argument must be
// wrapped or one of several overloads must be picked.
QUILL_LUA_BINDINGS(Sockets) {
  // The bound functions take a socket type as a plain int, and the lambdas here do not check its
  // range. The named channels run from 0 to SocketType_Count - 1, which is 5. Packet logs store
  // the same numbers in their socket field, so renumbering a channel would make an old log replay
  // into another group.
  m.Enum<enSocketType>("enSocketType", {{"SocketType_Login", SocketType_Login},
                                        {"SocketType_Room", SocketType_Room},
                                        {"SocketType_Horn", SocketType_Horn},
                                        {"SocketType_Bank", SocketType_Bank},
                                        {"SocketType_Task", SocketType_Task},
                                        {"SocketType_Short", SocketType_Short},
                                        {"SocketType_Count", SocketType_Count}})
      .Doc("the socket channels of the game servers; SocketType_Count is their number");
  // This is the state of a single WebClientUnit, read through its connectState. A group of units
  // has its own SocketGroupStatus, so the two must not be compared with each other.
  m.Enum<ConnectState>("ConnectState", {{"None", ConnectState::None},
                                        {"Connecting", ConnectState::Connecting},
                                        {"ConnectSuccess", ConnectState::ConnectSuccess},
                                        {"ConnectFail", ConnectState::ConnectFail},
                                        {"ConnectError", ConnectState::ConnectError}})
      .Doc("the state of one connection unit");
  m.Enum<SocketGroupStatus>("SocketGroupStatus", {{"WaitForAwake", SocketGroupStatus::WaitForAwake},
                                                  {"StartConnect", SocketGroupStatus::StartConnect},
                                                  {"NormalUse", SocketGroupStatus::NormalUse},
                                                  {"TimeOut", SocketGroupStatus::TimeOut}})
      .Doc("the state of a socket group: idle, connecting, connected, timed out");

  // PacketBytes tells a missing body from an empty one: nil for the first, "" for the second. A
  // replay does not keep that difference, because TCPClientMgr gives an empty body to a received
  // packet that was logged without one. The factory returns a shared_ptr, the form MessageDispatch
  // takes, so a packet made by a script can be dispatched directly.
  m.Class<net::PacketInfo>("PacketInfo")
      .Doc("one received or outgoing packet: command id, body, socket type")
      .Constructor<>()
      .Doc("an empty packet (command 0, no body)")
      .Factory([](int cmdID, double timestamp, std::optional<std::vector<std::uint8_t>> packet,
                  int socket) {
        // The stamp arrives as a double and the cast drops its fraction, so 12.9 is stored as 12.
        // Doubles hold every whole number exactly only up to 2^53; a larger stamp may already be
        // rounded when it gets here.
        return std::make_shared<net::PacketInfo>(cmdID, static_cast<std::int64_t>(timestamp),
                                                 std::move(packet), socket);
      })
      .Doc("PacketInfo.New(cmdID, timestamp, body, socketType); body may be nil")
      .Property("TimeStamp", &net::PacketInfo::TimeStamp)
      .Doc("a stamp the producer sets: 0 from the game sockets, 1 from the web channel")
      .Property("CmdID", &net::PacketInfo::CmdID)
      .Doc("the command id")
      .Property("PacketBytes", &net::PacketInfo::PacketBytes)
      .Doc("the body as a string (zeros kept), or nil for a packet without one")
      .Property("SocketType", &net::PacketInfo::SocketType)
      .Doc("the enSocketType the packet came from or goes to")
      .Method("ToString", &net::PacketInfo::ToString)
      .Doc("\"Cmd:<id>.Socket:<type>\"");

  // Key is the payload in spite of its name, the same bytes that New takes as body.
  m.Class<CProtoInfo>("CProtoInfo")
      .Doc("one outgoing message of the operator's encrypted channel")
      .Constructor<>()
      .Doc("an empty message")
      .Factory([](int msgID, std::vector<std::uint8_t> body, bool isEncrypt) {
        // The cast keeps the low 16 bits of the id: 65535 passes unchanged, 65536 becomes 0 and
        // 65537 becomes 1. Scripts have to stay within 0 to 65535 to get the id they asked for.
        return std::make_shared<CProtoInfo>(static_cast<std::uint16_t>(msgID), std::move(body),
                                            isEncrypt);
      })
      .Doc("CProtoInfo.New(msgID, body, isEncrypt)")
      .Property("MsgID", &CProtoInfo::MsgID)
      .Doc("the message id (16 bits)")
      .Property("IsEncrypt", &CProtoInfo::IsEncrypt)
      .Doc("whether the body is sent encrypted")
      .Property("Key", &CProtoInfo::Key)
      .Doc("the message body");

  // Packets reach scripts in two ways. The receive functions are single slots, one for socket
  // packets and one for the web channel, so setting one replaces the function before it.
  // RegisterRequest adds to a list per command, so several scripts can listen to the same one.
  // TCPClientMgr replays logged packets through MessageDispatch as well, so a handler tested with
  // it runs as it does in a replay. RegistLuaClass takes a value and drops it, which lets old
  // scripts that call it keep running.
  m.StaticClass("NetPacketCenter")
      .Doc("where every received packet reaches its listeners and the scripts' receive function")
      .Static("RegistLuaReceiveFunc", &NetPacketCenter::RegistLuaReceiveFunc)
      .Doc("sets the packet receive function f(cmdID, socketType, body); nil clears it")
      .Static("RegistLuaReceiveFuncWeb", &NetPacketCenter::RegistLuaReceiveFuncWeb)
      .Doc("sets the web receive function f(msgID, text); nil clears it")
      .Static("RegistLuaClass", [](const lua::Value&) {})
      .Doc("accepted for old scripts; does nothing")
      .Static("RegisterRequest",
              [](int cmd, lua::Function f) {
                // A script that wants to stop listening has to keep f in a variable, since the
                // removal below needs the same function value. Writing the function out again in
                // the UnRegisterRequest call may create a different one.
                NetPacketCenter::RegisterRequest(cmd, PacketListener(std::move(f)));
              })
      .Doc("adds f(packet) as a listener of the command, called before the receive function")
      .Static("UnRegisterRequest",
              [](int cmd, lua::Function f) {
                // This wraps f in a new PacketListener, so finding the earlier one depends on how
                // two listeners compare and not on their being the same object. A change to that
                // comparison can leave scripts unable to remove what they added.
                NetPacketCenter::UnRegisterRequest(cmd, PacketListener(std::move(f)));
              })
      .Doc("removes the last added occurrence of f from the command's listeners")
      .Static("GetPacketRegister",
              [](int cmd) -> std::optional<int> {
                const auto* listeners = NetPacketCenter::GetPacketRegister(cmd);
                // Nil and 0 mean different things: nil when there is no list for the command, 0
                // when the list exists but is empty. Lua treats 0 as true, so a script that wants
                // to know whether anyone listens must compare the number and not just test the
                // result.
                if (!listeners) return std::nullopt;
                return static_cast<int>(listeners->size());
              })
      .Doc("the number of listeners of the command, or nil when it never had any")
      .Static("MessageDispatch",
              [](std::shared_ptr<net::PacketInfo> data) { NetPacketCenter::MessageDispatch(data); })
      .Doc("delivers a packet as if it had been received")
      .Static("MessageDispatchWeb", &NetPacketCenter::MessageDispatchWeb)
      .Doc("calls the web receive function with (msgID, text) when the text is not nil")
      .Static("RemoveReflect",
              [](int msgID, int socketType) {
                // enSocketType has a fixed underlying type, so the cast is well defined even for a
                // number without a name: 9 is passed on as 9.
                NetPacketCenter::RemoveReflect(msgID, static_cast<enSocketType>(socketType));
              })
      .Doc("forgets the record type of a command on a socket type")
      .Static("test", &NetPacketCenter::test)
      .Doc("hands the bytes to the receive function as command 55555 of socket type 1");

  // No constructor or factory is bound, so scripts get these records from a unit's
  // socketGroupIPInfo instead of making them. The index is not a lasting key, as it tells the
  // position at the time of adding. The port is text here, in AddIpToPool and in IPConfig, so it
  // passes between them without conversion.
  m.Class<IPInfo>("IPInfo")
      .Doc("one address of a socket group's pool")
      .Property("index", &IPInfo::index)
      .Doc("its position in the pool when it was added")
      .Property("ip", &IPInfo::ip)
      .Doc("host name or address")
      .Property("port", &IPInfo::port)
      .Doc("port as decimal text")
      .Property("ipUsed", &IPInfo::ipUsed)
      .Doc("whether a connection holds this address now");

  // Set the callbacks before BeginConnect so that no packet or loss comes in while they are unset.
  // A loss is reported from Update, so a unit that a script made itself stays silent about it
  // unless the script calls Update regularly. Close gives up both the connection and the address;
  // ClearIPInfo gives up the address alone and is no substitute for closing.
  m.Class<WebClientUnit>("WebClientUnit")
      .Doc("one WebSocket connection to one game server address")
      .Factory([](int socketType) { return std::make_shared<WebClientUnit>(socketType); })
      .Doc("WebClientUnit.New(socketType): an unconnected unit")
      .Property("socketGroupIPInfo", &WebClientUnit::socketGroupIPInfo)
      .Doc("the IPInfo this unit holds, or nil")
      .Property("sendHeatBeat", &WebClientUnit::sendHeatBeat)
      .Doc("whether heartbeats are wanted on this connection (the unit sends none itself)")
      .Property("isConnect", &WebClientUnit::isConnect)
      .Doc("true while the connection is open")
      .Property("socketType", &WebClientUnit::socketType)
      .Doc("the enSocketType of the unit")
      .Property("connectState", &WebClientUnit::connectState)
      .Doc("a ConnectState")
      .Method("SetSocketErrorCallBack", &WebClientUnit::SetSocketErrorCallBack)
      .Doc("f(unit) is told when an open connection is lost")
      .Method("SetCbOnReceiveProto", &WebClientUnit::SetCbOnReceiveProto)
      .Doc("f(packet) gets every received packet")
      .Method("SetCbOnSendProto", &WebClientUnit::SetCbOnSendProto)
      .Doc("kept for the owner; the unit never calls it")
      .Method("BeginConnect", &WebClientUnit::BeginConnect)
      .Doc(
          "BeginConnect(ipInfo, f): marks the address in use and connects; f(unit) gets the result")
      .Method("SendPacket", &WebClientUnit::SendPacket)
      .Doc("sends the packet as one message when open; nothing otherwise")
      .Method("Update", &WebClientUnit::Update)
      .Doc("the per-frame step: reports a loss seen since the last one")
      .Method("Close", &WebClientUnit::Close)
      .Doc("closes and forgets the connection and releases the address")
      .Method("ClearIPInfo", &WebClientUnit::ClearIPInfo)
      .Doc("releases and forgets the address, leaving the connection alone");

  // A group made with New or Clone is not in TCPClientMgr's map, so the manager neither updates
  // nor closes it, and its owner has to call Update and CloseAll. A group from GetGroup is stepped
  // by the manager and already carries the manager's loss handler; calling SetCbOnSocketError on
  // it replaces that handler, and OnSocketHasError then no longer hears of its losses. Fill the
  // pool and set the alive count before BeginConnect, the order ConnectSocket keeps.
  m.Class<WebClientGroup>("WebClientGroup")
      .Doc("the connections to one kind of game server: an address pool, failover, a time-out")
      .Factory([](int socketType) { return std::make_shared<WebClientGroup>(socketType); })
      .Doc("WebClientGroup.New(socketType): an idle group with an empty pool")
      .Property("socketType", &WebClientGroup::socketType)
      .Doc("the enSocketType of the group")
      .Property("status", &WebClientGroup::status)
      .Doc("a SocketGroupStatus")
      .Property("isConnect", &WebClientGroup::isConnect)
      .Doc("true when it has connections and every one is open")
      .Method("Clone", &WebClientGroup::Clone)
      .Doc("Clone(socketType): a new idle group with the same addresses")
      .Method("AddIPToPool", &WebClientGroup::AddIPToPool)
      .Doc("AddIPToPool(ip, port): appends an address")
      .Method("ClearIpPool", &WebClientGroup::ClearIpPool)
      .Doc("empties the pool")
      .Method("SetAliveCount", &WebClientGroup::SetAliveCount)
      .Doc("how many connections to keep open at once")
      .Method("SetCbOnSocketError", &WebClientGroup::SetCbOnSocketError)
      .Doc("f(group) is told when the group loses its last connection")
      .Method("BeginConnect", &WebClientGroup::BeginConnect)
      .Doc("BeginConnect(f): starts or joins a connect cycle; f(group) is told once when it ends")
      .Method("StartHeatBeat", &WebClientGroup::StartHeatBeat)
      .Doc("marks heartbeats as wanted on every connection from now on")
      .Method("SendPacket", &WebClientGroup::SendPacket)
      .Doc("sends the packet on every open connection; dropped when not connected")
      .Method("Update", &WebClientGroup::Update)
      .Doc("the per-frame step: connection reports and the connect time-out")
      .Method("CloseAll", &WebClientGroup::CloseAll)
      .Doc("closes every connection and returns the group to idle; the pool stays");

  // Scripts reach the manager through Instance, which gives them a pointer they do not own. The
  // usual order is to set both callbacks, call AddIpToPool(0, ip, port) and ConnectSocket(0, 1),
  // wait for a result whose group.isConnect is true, and then send. GetGroup returns nil until a
  // call such as AddIpToPool or ConnectSocket has made the group. CloseSocket, StartHeatBeat and
  // SendPacket make none and do nothing for a type without one.
  m.Class<TCPClientMgr>("TCPClientMgr")
      .Doc("the scripts' entry to the game servers: one socket group per socket type")
      .StaticProperty("Instance", [] { return &TCPClientMgr::Instance(); })
      .Doc("the socket manager")
      // Reading a callback tells whether one is set.
      .Property(
          "OnSocketHasError", [](const TCPClientMgr& t) { return bool(t.OnSocketHasError); },
          [](TCPClientMgr& t, TCPClientMgr::DelegateSocketError f) {
            // There is one slot, so a new function replaces the old one. As reading gives only a
            // boolean, a script that wants to chain to the earlier handler must have kept it
            // itself. The manager calls a copy, so f may replace or clear the slot while it runs.
            t.OnSocketHasError = std::move(f);
          })
      .Doc(
          "f(group): a group lost its connections or a packet could not be sent; reads as whether "
          "one is set")
      .Property(
          "OnSocketConnectResult",
          [](const TCPClientMgr& t) { return bool(t.OnSocketConnectResult); },
          [](TCPClientMgr& t, TCPClientMgr::DelegateSocketConnect f) {
            // Set this before ConnectSocket: the slot is looked up when the result comes in, and a
            // result that finds it empty is not kept for a later handler.
            t.OnSocketConnectResult = std::move(f);
          })
      .Doc(
          "f(group): the result of each connect request (group.isConnect); reads as whether one is "
          "set")
      .Method(
          "ClearIpPool", [](TCPClientMgr& t) { t.ClearIpPool(); },
          [](TCPClientMgr& t, int socketType) { t.ClearIpPool(socketType); })
      .Doc("ClearIpPool([socketType]): empties the pool of every group, or of one")
      .Method("AddIpToPool", &TCPClientMgr::AddIpToPool)
      .Doc("AddIpToPool(socketType, ip, port)")
      .Method("ConnectSocket", &TCPClientMgr::ConnectSocket)
      .Doc("ConnectSocket(socketType, count): connects with that many parallel connections")
      .Method("CloseSocket", &TCPClientMgr::CloseSocket)
      .Doc("closes every connection of the type")
      .Method(
          "SendPacket",
          [](TCPClientMgr& t, int cmd, int type, std::optional<std::vector<int>> ids) {
            // The form without a body: SendPacket(258, 0, {259}) sends command 258 on socket type
            // 0 and waits for 259. Nil or an empty list of ids shows no overlay.
            t.SendPacket(cmd, type, ids);
          },
          [](TCPClientMgr& t, int cmd, const std::string& body, int type,
             std::optional<std::vector<int>> ids) {
            // The form with a body, as in SendPacket(258, "ab", 0, {259}). Copying from begin to
            // end takes the string's full length, so zero bytes inside it survive. An empty string
            // still counts as a body, unlike the form above, which passes none.
            t.SendPacket(cmd, std::vector<std::uint8_t>(body.begin(), body.end()), type, ids);
          })
      .Doc(
          "SendPacket(cmd, [body,] socketType, replyIds): reply ids show the wait overlay up to 10 "
          "s")
      .Method("SocketConnected", &TCPClientMgr::SocketConnected)
      .Doc("whether the type is connected")
      .Method("StartHeatBeat", &TCPClientMgr::StartHeatBeat)
      .Doc("marks heartbeats as wanted on the type's connections")
      .Method("GetGroup", &TCPClientMgr::GetGroup)
      .Doc("the WebClientGroup of the type, or nil")
      .Method("Update", &TCPClientMgr::Update)
      .Doc("the per-frame step of every group (the host runs it)")
      .Method("OnDestroy", &TCPClientMgr::OnDestroy)
      .Doc("clears both callbacks and closes every group")
      .Method("test", &TCPClientMgr::test)
      .Doc("NetPacketCenter.test");

  // Each access asks for the instance again, and the getters return copies, so a script changes a
  // value only by assigning to the property. Assigning just stores the text: TCPClientMgr does not
  // read these values, so a script must pass them to AddIpToPool itself for a group to use them.
  // Room and short sockets have no entry here.
  m.StaticClass("IPConfig")
      .Doc("the default server endpoints of the deployment (from the settings)")
      .StaticProperty(
          "loginIP", [] { return IPConfig::Instance().loginIP; },
          [](const std::string& v) { IPConfig::Instance().loginIP = v; })
      .Doc("the login host")
      .StaticProperty(
          "loginPort", [] { return IPConfig::Instance().loginPort; },
          [](const std::string& v) { IPConfig::Instance().loginPort = v; })
      .Doc("the login port")
      .StaticProperty(
          "bankIP", [] { return IPConfig::Instance().bankIP; },
          [](const std::string& v) { IPConfig::Instance().bankIP = v; })
      .Doc("the bank host")
      .StaticProperty(
          "bankPort", [] { return IPConfig::Instance().bankPort; },
          [](const std::string& v) { IPConfig::Instance().bankPort = v; })
      .Doc("the bank port")
      .StaticProperty(
          "hornIP", [] { return IPConfig::Instance().hornIP; },
          [](const std::string& v) { IPConfig::Instance().hornIP = v; })
      .Doc("the horn host")
      .StaticProperty(
          "hornPort", [] { return IPConfig::Instance().hornPort; },
          [](const std::string& v) { IPConfig::Instance().hornPort = v; })
      .Doc("the horn port")
      .StaticProperty(
          "taskIP", [] { return IPConfig::Instance().taskIP; },
          [](const std::string& v) { IPConfig::Instance().taskIP = v; })
      .Doc("the task host")
      .StaticProperty(
          "taskPort", [] { return IPConfig::Instance().taskPort; },
          [](const std::string& v) { IPConfig::Instance().taskPort = v; })
      .Doc("the task port");
}

}  // namespace quill::sockets
