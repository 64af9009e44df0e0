// Encode and decode of a 50-player room snapshot: pb from Lua against libprotobuf's
// generated code on the same bytes. Prints the two ratios at the end.
#include "lua/pb/LuaPb.h"
#include "room.pb.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>
#include "common/RatioReporter.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

quillbench::RoomSnapshot MakeRoom() {
  quillbench::RoomSnapshot room;
  room.set_room_id(30517);
  room.set_state(2);
  room.set_server_time(1766476800123);
  room.set_room_name("欢乐斗地主 · 高级场");
  for (int i = 0; i < 50; ++i) {
    quillbench::Player* p = room.add_players();
    p->set_user_id(100000000ull + static_cast<uint64_t>(i) * 7919u);
    p->set_nick("玩家_" + std::to_string(1000 + i * 37));
    p->set_seat(i % 8);
    p->set_coins(static_cast<int64_t>(i) * 1234567 - 50000);
    p->set_level(static_cast<uint32_t>(1 + i % 60));
    p->set_ready(i % 3 != 0);
    p->set_score(i * 13 - 200);
    p->set_vip(static_cast<uint32_t>(i % 10));
    for (int c = 0; c < 5; ++c) p->add_cards((i * 5 + c) % 54);
  }
  return room;
}

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// One Lua state with pb loaded, the room's schema, the wire bytes and a decoded table.
class LuaRoom {
 public:
  LuaRoom() : L_(luaL_newstate()) {
    luaL_openlibs(L_);
    luaopen_pb(L_);
    lua_setglobal(L_, "pb");
    const std::string schema = ReadFile(QUILL_ROOM_DESCRIPTOR);
    lua_pushlstring(L_, schema.data(), schema.size());
    lua_setglobal(L_, "schema");
    const std::string bytes = MakeRoom().SerializeAsString();
    lua_pushlstring(L_, bytes.data(), bytes.size());
    lua_setglobal(L_, "bytes");
    if (luaL_dostring(
            L_, "assert(pb.load(schema)) room = pb.decode('quillbench.RoomSnapshot', bytes)") != 0)
      throw std::runtime_error(lua_tostring(L_, -1));
  }
  ~LuaRoom() { lua_close(L_); }

  // Calls pb.<function>(type, global) and drops the result.
  void Call(const char* function, const char* argument) {
    lua_getglobal(L_, "pb");
    lua_getfield(L_, -1, function);
    lua_pushliteral(L_, "quillbench.RoomSnapshot");
    lua_getglobal(L_, argument);
    lua_call(L_, 2, 1);
    lua_pop(L_, 2);
  }

 private:
  lua_State* L_;
};

void LibprotobufParse(benchmark::State& state) {
  const std::string bytes = MakeRoom().SerializeAsString();
  for (auto _ : state) {
    quillbench::RoomSnapshot room;
    benchmark::DoNotOptimize(room.ParseFromString(bytes));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void PbDecode(benchmark::State& state) {
  LuaRoom lua;
  for (auto _ : state) lua.Call("decode", "bytes");
}

void LibprotobufSerialize(benchmark::State& state) {
  const quillbench::RoomSnapshot room = MakeRoom();
  for (auto _ : state) {
    std::string out;
    room.SerializeToString(&out);
    benchmark::DoNotOptimize(out);
  }
}

void PbEncode(benchmark::State& state) {
  LuaRoom lua;
  for (auto _ : state) lua.Call("encode", "room");
}

BENCHMARK(LibprotobufParse);
BENCHMARK(PbDecode);
BENCHMARK(LibprotobufSerialize);
BENCHMARK(PbEncode);

}  // namespace

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(argc, argv,
                                     {{"pb.decode into Lua tables / libprotobuf ParseFromString",
                                       "PbDecode", "LibprotobufParse", "3x or less"},
                                      {"pb.encode from Lua tables / libprotobuf SerializeToString",
                                       "PbEncode", "LibprotobufSerialize", "4x or less"}});
}
