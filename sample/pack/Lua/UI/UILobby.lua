-- The sample's lobby: four buttons handled here.
local UILobby = {}
UILobby.__index = UILobby

function UILobby.New() return setmetatable({}, UILobby) end

function UILobby:Awake(win, go, views)
  self.win = win
  local function on(name, handler)
    win:AddClickCall_L(views:Find(go, name), handler, self)
  end
  on("BtnBox", UILobby.OnBox)
  on("BtnNotice", UILobby.OnNotice)
  on("BtnBanner", UILobby.OnBanner)
  on("BtnClose", UILobby.OnClose)
end

function UILobby:Start() Debug.Log("UILobby: ready, GUID " .. self.win.GUID) end

function UILobby:OnBox(btn)
  Debug.Log("UILobby: clicked " .. btn.name)
  UIMessageBox.Show("确定要领取今日奖励吗？", "每日奖励",
    function() Debug.Log("UILobby: reward confirmed") end,
    function() Debug.Log("UILobby: reward declined") end)
end

function UILobby:OnNotice(btn)
  Debug.Log("UILobby: clicked " .. btn.name)
  UISimpleMsg.Show("金币 +100")
end

function UILobby:OnBanner(btn)
  Debug.Log("UILobby: clicked " .. btn.name)
  UIWorldBannerMsg.AddMsg("恭喜玩家 Quill 赢得 9,999 金币！")
end

function UILobby:OnClose(btn)
  Debug.Log("UILobby: clicked " .. btn.name)
  self.win:DoClose()
end

function UILobby:OnDestroy() Debug.Log("UILobby: destroyed") end

return UILobby
