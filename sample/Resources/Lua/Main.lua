-- Entry script of the sample game. The host runs this file and then calls Main().
-- Only this file and Net/HttpConfig.lua are built into the package: the game scripts come
-- in the resource pack "Res.zip" (unpacked into the data folder's "Lua/", the folder
-- searched first) and through the hot update, so that an updated game script is the one
-- that runs. docs/writing-a-game.md describes what the host expects of a game.

local cjson = require "cjson"
local pb = require "pb"
local lpeg = require "lpeg"
local socket = require "socket.core"
require "Net.HttpConfig"

local function describeModules()
  local parts = {}
  parts[#parts + 1] = "cjson " .. cjson.encode({ ok = true })
  parts[#parts + 1] = "pb " .. type(pb.encode)
  parts[#parts + 1] = "lpeg " .. tostring(lpeg.match(lpeg.R("09") ^ 1, "2026"))
  parts[#parts + 1] = "socket " .. type(socket.gettime)
  parts[#parts + 1] = "bit " .. bit.tohex(0x1234, 4)
  return table.concat(parts, ", ")
end

-- Without an update server: the pack unpacked on the first run, then the game, as the
-- update screen would have done.
local function playOffline()
  local data = ResourceMgr.DataPath
  if not GameUtils.FileExists(data .. "md5files.txt") then
    GameUtils.UnzipFileByPath(Application.streamingAssetsPath .. "/Res.zip", data)
  end
  local frames = 0
  local function count() frames = frames + 1 end
  UpdateBeat:Add(count)
  coroutine.start(function()
    coroutine.wait(0.5)
    UpdateBeat:Remove(count)
    Debug.Log("Main: no update server, after " .. frames .. " frames; starting the game")
    GameMgr.Instance:StartGame(true)
  end)
end

function Main()
  Debug.Log("Main: modules " .. describeModules())
  Debug.Log(string.format("Main: screen %dx%d, target %d fps", Screen.width, Screen.height,
    Application.targetFrameRate))
  Debug.Log("Main: package " .. Application.dataPath .. ", saves under " ..
    Application.persistentDataPath)
  if UpdateUrl ~= "" then
    Debug.Log("Main: checking for updates at " .. UpdateUrl)
    WindowMgr.Instance:CreateUIByName("UICheckUpdate")
  else
    playOffline()
  end
end
