-- The messages of the local game server, as .proto text compiled at run time by protoc.
-- Kept the same as tools/game-server/game.proto (a test compares them).
return [[
syntax = "proto3";
package game;

message LoginRequest {
  string account = 1;
  string token = 2;
}

message LoginReply {
  int32 code = 1;
  string nickname = 2;
  int64 userId = 3;
  int32 roomId = 4;
}

message RoomPacket {
  int32 seq = 1;
  int32 roomId = 2;
  string text = 3;
}
]]
