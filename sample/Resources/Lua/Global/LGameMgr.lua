-- The game module: the host calls Start after every (re)start of the Lua state and tells
-- the table about windows, activity messages and focus changes.

local LGameMgr = {}

function LGameMgr.Start()
  Debug.Log("LGameMgr: game started in a fresh Lua state (Main is " .. tostring(Main) .. ")")
  local ticks = 0
  UpdateBeat:Add(function()
    ticks = ticks + 1
    if ticks == 30 then Debug.Log("LGameMgr: one second of game frames") end
  end)
  require("Global/WebLogin").Start()
end

function LGameMgr.OnUIOpen(ui) Debug.Log("LGameMgr: window opened " .. tostring(ui)) end
function LGameMgr.OnUIClose(ui) Debug.Log("LGameMgr: window closed " .. tostring(ui)) end
function LGameMgr.OnNativeMsgGet(id, msg) Debug.Log("LGameMgr: native message " .. id .. " " .. msg) end
function LGameMgr.OnApplicationFocus(focus) Debug.Log("LGameMgr: focus " .. tostring(focus)) end

return LGameMgr
