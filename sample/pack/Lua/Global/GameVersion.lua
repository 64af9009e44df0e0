-- Which copy of the game scripts runs: the resource pack's, or a newer one that the hot
-- update brought (sample/update holds the update server's).
return "1.00 from the resource pack"
