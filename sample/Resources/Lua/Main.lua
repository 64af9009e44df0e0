-- Entry script of the sample game. The host runs this file and then calls Main().
-- A real game opens its hot-update screen here; the sample looks around, waits a little
-- and then starts the game scripts in a fresh Lua state, as the update screen does when
-- it has finished. docs/writing-a-game.md describes what the host expects of a game.

local cjson = require "cjson"
local pb = require "pb"
local lpeg = require "lpeg"
local socket = require "socket.core"

local function describeModules()
  local parts = {}
  parts[#parts + 1] = "cjson " .. cjson.encode({ ok = true })
  parts[#parts + 1] = "pb " .. type(pb.encode)
  parts[#parts + 1] = "lpeg " .. tostring(lpeg.match(lpeg.R("09") ^ 1, "2026"))
  parts[#parts + 1] = "socket " .. type(socket.gettime)
  parts[#parts + 1] = "bit " .. bit.tohex(0x1234, 4)
  return table.concat(parts, ", ")
end

function Main()
  Debug.Log("Main: modules " .. describeModules())
  Debug.Log(string.format("Main: screen %dx%d, target %d fps", Screen.width, Screen.height,
    Application.targetFrameRate))
  Debug.Log("Main: package " .. Application.dataPath .. ", saves under " ..
    Application.persistentDataPath)
  local frames = 0
  local function count() frames = frames + 1 end
  UpdateBeat:Add(count)
  coroutine.start(function()
    coroutine.wait(0.5)
    UpdateBeat:Remove(count)
    Debug.Log("Main: update finished after " .. frames .. " frames; starting the game")
    GameMgr.Instance:StartGame(true)
  end)
end
