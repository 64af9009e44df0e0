-- The sample's walk through the operator's web service (tools/operator-service, started by
-- tools/dev run): the notice with its key exchange, an account log-in, a WeChat log-in
-- through the desktop activity's scenario, and one message each way on the encrypted
-- channel. The steps are spaced in time, so that they run also before the web answers
-- reach the scripts; each answer that arrives is logged.

local WebLogin = {}

local CMD_NOTICE, CMD_LOGIN, CMD_WECHAT = 1, 2, 3
local CHANNEL_OPENED = 101003
local SAMPLE_MSG = 0x0102

local function onWeb(cmdId, text)
  Debug.Log(string.format("WebLogin: web answer %d %s", cmdId, text))
  if cmdId == CHANNEL_OPENED then
    WebSocketComponent.Instance:SendMsg(SAMPLE_MSG, "hello from the sample", true)
  end
end

local function onPacket(cmdId, socketType, body)
  Debug.Log(string.format("WebLogin: channel packet %d on %d, %d bytes", cmdId, socketType, #body))
end

-- The game's receive functions hand the web answers and the channel's packets here
-- (LGameMgr).
WebLogin.OnWeb = onWeb
WebLogin.OnPacket = onPacket

function WebLogin.Start()
  local web = WebSocketComponent.Instance
  coroutine.start(function()
    web:GetNotice(CMD_NOTICE)
    coroutine.wait(1)
    web:LoginWeb("sample", "demo", "demo123", CMD_LOGIN)
    coroutine.wait(1)
    WXHelper.Instance:WXLogin("sample", CMD_WECHAT, "sample")
    coroutine.wait(1)
    web:InitWebSocket("127.0.0.1", 18880, 0)
    coroutine.wait(1)
    -- Also sent from the opened event when the scripts hear it; a second echo does no harm.
    web:SendMsg(SAMPLE_MSG, "hello from the sample", false)
    Debug.Log("WebLogin: all steps started")
  end)
end

return WebLogin
