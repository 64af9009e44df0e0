// Encode and decode of room snapshots of 50 players: pb from Lua against libprotobuf's
// generated code on the same bytes. The lobby's short form has nine fields a player, the
// table's full form fourteen. libprotobuf parses into one message object that it reuses
// (ParseFromString clears it first), as its users do. Prints the ratios at the end.
#include "lua/pb/LuaPb.h"
#include "room.pb.h"

#include <benchmark/benchmark.h>

#include <lua.hpp>
#include "common/RatioReporter.h"

#include <malloc.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Builds two fixed messages, serializes them with libprotobuf and times both libraries on the same
// content. FillRoom and FillPlayer set the fields that the two messages share, and MakeTable adds
// five more a player. On the Lua side, LuaRoom loads the schema, decodes the bytes and checks that
// encoding gives them back, all before the timing starts; Call then runs one pb function an
// iteration. The short functions near the end pair a message with a library, and main sets their
// results against each other.
constexpr int kPlayers = 50;

// A template because the two player messages are separate generated classes with the same setters.
// The values depend on i alone and vary in size and sign: player 0 has -50000 coins, player 1 has
// 1184567; score is -5 for player 15 and 8 for player 16.
template <class PlayerT>
void FillPlayer(PlayerT* p, int i) {
  p->set_user_id(100000000ull + static_cast<uint64_t>(i) * 7919u);
  p->set_nick("玩家_" + std::to_string(1000 + i * 37));
  p->set_seat(i % 8);
  p->set_coins(static_cast<int64_t>(i) * 1234567 - 50000);
  p->set_level(static_cast<uint32_t>(1 + i % 60));
  p->set_ready(i % 3 != 0);
  p->set_score(i * 13 - 200);
  p->set_vip(static_cast<uint32_t>(i % 10));
  // Wraps at 54: player 10 gets 50, 51, 52, 53 and 0.
  for (int c = 0; c < 5; ++c) p->add_cards((i * 5 + c) % 54);
}

template <class RoomT>
void FillRoom(RoomT& room) {
  room.set_room_id(30517);
  room.set_state(2);
  room.set_server_time(1766476800123);
  room.set_room_name("欢乐斗地主 · 高级场");
}

quillbench::RoomSnapshot MakeRoom() {
  quillbench::RoomSnapshot room;
  FillRoom(room);
  for (int i = 0; i < kPlayers; ++i) FillPlayer(room.add_players(), i);
  return room;
}

quillbench::TableSnapshot MakeTable() {
  quillbench::TableSnapshot table;
  FillRoom(table);
  for (int i = 0; i < kPlayers; ++i) {
    quillbench::TablePlayer* p = table.add_players();
    FillPlayer(p, i);
    p->set_avatar("https://cdn.example.com/avatar/" + std::to_string(i) + ".png");
    p->set_status(static_cast<quillbench::PlayerStatus>(1 + i % 2));
    p->set_win_rate(0.25f + static_cast<float>(i % 50) / 100.0f);
    p->set_last_active(1766476000000 + i * 1000);
    p->set_streak(i % 7 - 3);
  }
  return table;
}

// Built on first use and then kept, so the parse, decode, serialize and encode benchmarks all
// start from one message.
const quillbench::RoomSnapshot& Room() {
  static const quillbench::RoomSnapshot room = MakeRoom();
  return room;
}

const quillbench::TableSnapshot& Table() {
  static const quillbench::TableSnapshot table = MakeTable();
  return table;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// One Lua state with pb loaded, the schema, the wire bytes and the decoded table.
class LuaRoom {
 public:
  // `type` is kept as a pointer, so it must outlive the object; the callers pass string literals.
  // The bytes are copied into the Lua state.
  LuaRoom(const char* type, const std::string& bytes) : L_(luaL_newstate()), type_(type) {
    luaL_openlibs(L_);
    // Called directly, not through require: it leaves the module table on the stack, and
    // lua_setglobal pops it into pb.
    luaopen_pb(L_);
    lua_setglobal(L_, "pb");
    const std::string schema = ReadFile(QUILL_ROOM_DESCRIPTOR);
    // Pushed with its length, because binary data may hold zero bytes, where lua_pushstring would
    // stop.
    lua_pushlstring(L_, schema.data(), schema.size());
    lua_setglobal(L_, "schema");
    lua_pushlstring(L_, bytes.data(), bytes.size());
    lua_setglobal(L_, "bytes");
    lua_pushstring(L_, type);
    // Takes the place of Lua's own type function in this state; the chunk below reads the message
    // name from it.
    lua_setglobal(L_, "type");
    // Leaves the decoded table in the global room for the encode benchmark. The last assert wants
    // libprotobuf's bytes back exactly, so a field that is lost or written differently stops the
    // run before anything is timed. On failure the error message is on top of the stack.
    if (luaL_dostring(L_,
                      "assert(pb.load(schema)) room = pb.decode(type, bytes)"
                      " assert(pb.encode(type, room) == bytes)") != 0)
      throw std::runtime_error(lua_tostring(L_, -1));
  }
  ~LuaRoom() { lua_close(L_); }
  // A copy would close the same lua_State twice.
  LuaRoom(const LuaRoom&) = delete;
  LuaRoom& operator=(const LuaRoom&) = delete;

  // Calls pb.<function>(type, global) and drops the result.
  void Call(const char* function, const char* argument) {
    lua_getglobal(L_, "pb");
    lua_getfield(L_, -1, function);
    lua_pushstring(L_, type_);
    lua_getglobal(L_, argument);
    // Consumes the function and its two arguments and leaves one result above the pb table;
    // popping both returns the stack to its old height, however many iterations run. The call is
    // unprotected, so it should be given only what the constructor has already tried.
    lua_call(L_, 2, 1);
    lua_pop(L_, 2);
  }

 private:
  lua_State* L_;
  const char* type_;
};

template <class Message>
void LibprotobufParse(benchmark::State& state, const Message& source) {
  const std::string bytes = source.SerializeAsString();
  Message message;
  for (auto _ : state) benchmark::DoNotOptimize(message.ParseFromString(bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

template <class Message>
void LibprotobufSerialize(benchmark::State& state, const Message& message) {
  for (auto _ : state) {
    // A new string each time, so its allocation is timed, just as pb.encode has to produce a new
    // result on each call.
    std::string out;
    message.SerializeToString(&out);
    benchmark::DoNotOptimize(out);
  }
}

void PbDecode(benchmark::State& state, const char* type, const std::string& bytes) {
  // Made before the loop, which keeps opening the state, loading the schema and the round-trip
  // check out of the timing.
  LuaRoom lua(type, bytes);
  for (auto _ : state) lua.Call("decode", "bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void PbEncode(benchmark::State& state, const char* type, const std::string& bytes) {
  LuaRoom lua(type, bytes);
  for (auto _ : state) lua.Call("encode", "room");
}

void Room_LibprotobufParse(benchmark::State& s) {
  LibprotobufParse(s, Room());
}
void Room_PbDecode(benchmark::State& s) {
  // The name is the message's full name in the loaded schema, package included. The temporary
  // bytes live until PbDecode returns.
  PbDecode(s, "quillbench.RoomSnapshot", Room().SerializeAsString());
}
void Room_LibprotobufSerialize(benchmark::State& s) {
  LibprotobufSerialize(s, Room());
}
void Room_PbEncode(benchmark::State& s) {
  PbEncode(s, "quillbench.RoomSnapshot", Room().SerializeAsString());
}
void Table_LibprotobufParse(benchmark::State& s) {
  LibprotobufParse(s, Table());
}
void Table_PbDecode(benchmark::State& s) {
  PbDecode(s, "quillbench.TableSnapshot", Table().SerializeAsString());
}
void Table_LibprotobufSerialize(benchmark::State& s) {
  LibprotobufSerialize(s, Table());
}
void Table_PbEncode(benchmark::State& s) {
  PbEncode(s, "quillbench.TableSnapshot", Table().SerializeAsString());
}

// pb.pack of groups nested in one another, 200,000 and 100,000 deep, around a body long
// enough to give every group a prefix of several bytes: twice the depth should cost twice
// the time. Run last, with the allocator told to keep freed memory: the megabytes each call
// allocates would otherwise be faulted in afresh, at a cost that depends on the order of
// the runs.
void PackNested(benchmark::State& state, int depth) {
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaopen_pb(L);
  lua_setglobal(L, "pb");
  lua_pushinteger(L, depth);
  lua_setglobal(L, "depth");
  if (luaL_dostring(L,
                    "format = string.rep('(', depth) .. 's' .. string.rep(')', depth)"
                    " long = string.rep('z', 300)"
                    " function run() return pb.pack(format, long) end") != 0)
    throw std::runtime_error(lua_tostring(L, -1));
  for (auto _ : state) {
    lua_getglobal(L, "run");
    lua_call(L, 0, 1);
    lua_pop(L, 1);
  }
  lua_close(L);
}
void Pack_Nested200k(benchmark::State& s) {
  PackNested(s, 200000);
}
void Pack_Nested100k(benchmark::State& s) {
  PackNested(s, 100000);
}

BENCHMARK(Room_LibprotobufParse);
BENCHMARK(Room_PbDecode);
BENCHMARK(Room_LibprotobufSerialize);
BENCHMARK(Room_PbEncode);
BENCHMARK(Table_LibprotobufParse);
BENCHMARK(Table_PbDecode);
BENCHMARK(Table_LibprotobufSerialize);
BENCHMARK(Table_PbEncode);
BENCHMARK(Pack_Nested100k)->Unit(benchmark::kMillisecond);
BENCHMARK(Pack_Nested200k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"9-field players: pb.decode / libprotobuf ParseFromString, reused message", "Room_PbDecode",
        "Room_LibprotobufParse", "3x or less"},
       {"9-field players: pb.encode / libprotobuf SerializeToString", "Room_PbEncode",
        "Room_LibprotobufSerialize", "4x or less"},
       {"14-field players: pb.decode / libprotobuf ParseFromString, reused message",
        "Table_PbDecode", "Table_LibprotobufParse", "3x or less"},
       {"14-field players: pb.encode / libprotobuf SerializeToString", "Table_PbEncode",
        "Table_LibprotobufSerialize", "4x or less"},
       {"pb.pack of nested groups, 200,000 deep / 100,000 deep", "Pack_Nested200k",
        "Pack_Nested100k", "2.5x or less (linear)"}});
}
