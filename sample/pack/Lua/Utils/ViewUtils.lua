-- Helpers every window gets as the fourth argument of its Awake.
local ViewUtils = {}
ViewUtils.__index = ViewUtils

function ViewUtils.New() return setmetatable({}, ViewUtils) end

-- The scene object at a path below a window's root.
function ViewUtils:Find(root, path)
  local found = root.transform:Find(path)
  return found and found.gameObject
end

return ViewUtils
