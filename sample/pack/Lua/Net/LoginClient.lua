-- The sample's game-server connection: two parallel connections to the log-in server, a
-- log-in whose reply the wait overlay waits for, then the room packets the server pushes.
-- The server's address comes from the settings ("ipConfig.loginIP", "ipConfig.loginPort");
-- tools/dev run starts the local game server and points them at it.

local pb = require "pb"
local protoc = require "protoc"

local LoginClient = {}

local LOGIN = enSocketType.SocketType_Login
local CMD_LOGIN_REQUEST, CMD_LOGIN_REPLY, CMD_ROOM_PACKET = 1001, 1002, 2001
local CONNECTIONS = 2

local received = { replies = 0, room = 0 }

local function onPacket(cmd, socket, body)
  if cmd == CMD_LOGIN_REPLY then
    received.replies = received.replies + 1
    local reply = pb.decode("game.LoginReply", body)
    if received.replies == 1 then
      Debug.Log(string.format("LoginClient: logged in as %s (user %d, room %d), code %d",
        reply.nickname, reply.userId, reply.roomId, reply.code))
    end
  elseif cmd == CMD_ROOM_PACKET then
    received.room = received.room + 1
    local room = pb.decode("game.RoomPacket", body)
    Debug.Log(string.format("LoginClient: room packet %d on socket %d: %s", room.seq, socket,
      room.text))
  end
end

local function onConnect(group)
  if group.socketType ~= LOGIN then return end
  if not group.isConnect then
    Debug.LogWarning("LoginClient: the log-in server " .. IPConfig.loginIP .. ":" ..
      IPConfig.loginPort .. " cannot be reached; playing offline")
    return
  end
  Debug.Log("LoginClient: connected to the log-in server; logging in")
  local request = pb.encode("game.LoginRequest", { account = "sample", token = "dev" })
  -- The reply id makes the wait overlay show until the reply arrives (or 10 seconds pass).
  TCPClientMgr.Instance:SendPacket(CMD_LOGIN_REQUEST, request, LOGIN, { CMD_LOGIN_REPLY })
end

local function onError(group)
  Debug.LogWarning("LoginClient: lost the connection of socket type " .. group.socketType)
end

-- The game's one receive function hands the log-in socket's packets here (LGameMgr).
LoginClient.OnPacket = onPacket

function LoginClient.Start()
  assert(protoc:load(require "Net/GameProto"))
  local manager = TCPClientMgr.Instance
  manager.OnSocketConnectResult = onConnect
  manager.OnSocketHasError = onError
  manager:ClearIpPool(LOGIN)
  -- The same server twice: the group keeps one connection on each pool entry.
  for _ = 1, CONNECTIONS do manager:AddIpToPool(LOGIN, IPConfig.loginIP, IPConfig.loginPort) end
  manager:ConnectSocket(LOGIN, CONNECTIONS)
end

return LoginClient
