-- The update server's copy: `tools/dev run` serves it, and the client downloads it over
-- the resource pack's copy before the game starts.
return "1.00 patch 1 from the update server"
