-- The game module: the host calls Start after every (re)start of the Lua state and tells
-- the table about windows, activity messages and focus changes.

local LoginClient = require "Net/LoginClient"

local LGameMgr = {}

-- The lobby comes as a bundle built by quill-pack from sample/bundles; its music and the
-- button's click sound too.
local function openLobby()
  local resources = ResourceMgr.Instance
  if resources:LoadResourceBundle("scenes/lobby") == nil then
    Debug.Log("LGameMgr: no lobby bundle in " .. ResourceMgr.DataPath .. " (quill-pack builds it)")
    return
  end
  GameUtils.LoadScene("Lobby")
  local audio = AudioManager.Instance
  audio:PlayBgMusic("sound/bg/main")
  coroutine.start(function()
    coroutine.step()
    Debug.Log("LGameMgr: scene " .. GameUtils.GetSceneName() .. ", music " ..
      tostring(audio:GetBgAudioVolume() > 0 and "on" or "off"))
    audio:PlayOneShot("Music/sfx_ui_button_in", 1)
  end)
end

function LGameMgr.Start()
  Debug.Log("LGameMgr: game started in a fresh Lua state (Main is " .. tostring(Main) .. ")")
  Debug.Log("LGameMgr: game scripts " .. require("Global/GameVersion"))
  openLobby()
  local ticks = 0
  UpdateBeat:Add(function()
    ticks = ticks + 1
    if ticks == 30 then Debug.Log("LGameMgr: one second of game frames") end
  end)
  WindowMgr.Instance:SetScreenRatio()
  WindowMgr.Instance:CreateUIByName("UILobby")
  -- One receive function for every packet: the log-in socket's to the log-in client, the
  -- operator channel's (socket type 1 there) to the web walk-through.
  local WebLogin = require "Global/WebLogin"
  NetPacketCenter.RegistLuaReceiveFunc(function(cmd, socket, body)
    if socket == enSocketType.SocketType_Login then
      LoginClient.OnPacket(cmd, socket, body)
    else
      WebLogin.OnPacket(cmd, socket, body)
    end
  end)
  NetPacketCenter.RegistLuaReceiveFuncWeb(WebLogin.OnWeb)
  LoginClient.Start()
  WebLogin.Start()
end

function LGameMgr.OnUIOpen(ui) Debug.Log("LGameMgr: window opened " .. ui.UIPath) end
function LGameMgr.OnUIClose(ui) Debug.Log("LGameMgr: window closed " .. ui.UIPath) end
function LGameMgr.OnNativeMsgGet(id, msg) Debug.Log("LGameMgr: native message " .. id .. " " .. msg) end
function LGameMgr.OnApplicationFocus(focus) Debug.Log("LGameMgr: focus " .. tostring(focus)) end

return LGameMgr
