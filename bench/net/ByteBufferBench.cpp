// ByteBuffer against a plain memcpy of the same bytes, for one mixed record of the kind
// scripts write: numbers of every width, a flag and a counted text. Compare the ratios
// ByteBuffer/Memcpy of the write pair and of the read pair, and ByteBuffer used from Lua
// (the fast path of the binding layer) against the same from C++.
#include <benchmark/benchmark.h>

#include "common/RatioReporter.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/World.h"
#include "lua/Bind.h"
#include "lua/State.h"
#include "net/ByteBuffer.h"

namespace {

// The one source of test values for the C++ benchmarks; the Lua script repeats them in its own
// table, so a change here must be made there too. A gold of 987654321012 needs more than 32 bits
// yet stays under 2^53, so a Lua number holds it exactly.
struct Mixed {
  std::int32_t id = 123456;
  std::int16_t level = -7;
  std::uint8_t kind = 3;
  std::int64_t gold = 987654321012;
  float rate = 0.75f;
  double score = 12345.678;
  bool vip = true;
  std::string name = "player-name-0001";
  std::uint16_t seat = 4;
};

// The script encodes a literal 64 records for its read benchmark, so raising this without changing
// that literal would make readRecords ask for more records than its buffer holds.
constexpr int kRecords = 64;  // one batch, as a packet body of many rows

// The type of v alone sets how many bytes go out, so callers cast wherever the field's type is not
// the wire width. Nothing here grows out: it must already reach at + sizeof v.
template <class T>
void Put(std::vector<std::uint8_t>& out, std::size_t& at, const T& v) {
  std::memcpy(out.data() + at, &v, sizeof v);
  at += sizeof v;
}

// Copying through memcpy allows any offset: gold, for one, starts at byte 7 of a record, where a
// direct 64-bit load would be misaligned. T must be given explicitly, as it appears only in the
// return type, and the caller must ensure enough bytes remain.
template <class T>
T Take(const std::uint8_t* in, std::size_t& at) {
  T v;
  std::memcpy(&v, in + at, sizeof v);
  at += sizeof v;
  return v;
}

// The terms follow the write order, with 4 for the text's length ahead of its characters. For the
// default record: 4 + 2 + 1 + 8 + 4 + 8 + 1 + 4 + 16 + 2 = 50 bytes, so a batch of 64 is 3200.
std::size_t RecordBytes(const Mixed& m) {
  return 4 + 2 + 1 + 8 + 4 + 8 + 1 + 4 + m.name.size() + 2;
}

// This order is the format: both C++ read loops and the Lua script take the fields back in the
// same sequence, so a field moved or added here must change in all of them, and in RecordBytes.
void WriteRecord(quill::net::ByteBuffer& b, const Mixed& m) {
  b.WriteInt(m.id);
  b.WriteShort(m.level);
  b.WriteByte(m.kind);
  b.WriteLong(m.gold);
  b.WriteFloat(m.rate);
  b.WriteDouble(m.score);
  b.WriteBool(m.vip);
  b.WriteString(m.name);
  b.WriteUShort(m.seat);
}

void BM_ByteBufferWrite(benchmark::State& state) {
  const Mixed m;
  for (auto _ : state) {
    // A new buffer each iteration keeps its allocation and growth inside the timing, as the
    // baseline does with its vector.
    quill::net::ByteBuffer b;
    for (int i = 0; i < kRecords; ++i) WriteRecord(b, m);
    benchmark::DoNotOptimize(b.View().data());
  }
  state.SetBytesProcessed(state.iterations() * kRecords *
                          static_cast<std::int64_t>(RecordBytes(m)));
}
BENCHMARK(BM_ByteBufferWrite);

void BM_MemcpyWrite(benchmark::State& state) {
  const Mixed m;
  for (auto _ : state) {
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    for (int i = 0; i < kRecords; ++i) {
      // Sized one record at a time, before the unchecked copies below: 50 bytes, then 100, up to
      // 3200. Reserving the whole batch at once would spare the baseline the cost of growing.
      out.resize(at + RecordBytes(m));
      Put(out, at, m.id);
      Put(out, at, m.level);
      Put(out, at, m.kind);
      Put(out, at, m.gold);
      Put(out, at, m.rate);
      Put(out, at, m.score);
      Put(out, at, static_cast<std::uint8_t>(m.vip));
      // The cast fixes the length at 4 bytes; a bare size_t would write 8 on a 64-bit build and
      // overrun the space RecordBytes counted.
      Put(out, at, static_cast<std::int32_t>(m.name.size()));
      std::memcpy(out.data() + at, m.name.data(), m.name.size());
      at += m.name.size();
      Put(out, at, m.seat);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(state.iterations() * kRecords *
                          static_cast<std::int64_t>(RecordBytes(m)));
}
BENCHMARK(BM_MemcpyWrite);

// Both C++ read benchmarks decode these bytes, so the memcpy reader depends on ByteBuffer's layout
// matching the host's byte order, with a 32-bit length before the text.
std::vector<std::uint8_t> Encoded() {
  quill::net::ByteBuffer b;
  for (int i = 0; i < kRecords; ++i) WriteRecord(b, Mixed{});
  return b.ToBytes();
}

void BM_ByteBufferRead(benchmark::State& state) {
  const auto bytes = Encoded();
  for (auto _ : state) {
    // Reading moves through the buffer, so every iteration starts a new one at the first record.
    quill::net::ByteBuffer b{std::span<const std::uint8_t>(bytes)};
    for (int i = 0; i < kRecords; ++i) {
      // Built anew per record in both read loops, so the cost of its default name falls on both
      // sides alike.
      Mixed m;
      m.id = b.ReadInt();
      m.level = b.ReadShort();
      m.kind = b.ReadByte();
      m.gold = b.ReadLong();
      m.rate = b.ReadFloat();
      m.score = b.ReadDouble();
      m.vip = b.ReadBoolean();
      m.name = b.ReadString();
      m.seat = b.ReadUShort();
      benchmark::DoNotOptimize(m);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ByteBufferRead);

void BM_MemcpyRead(benchmark::State& state) {
  const auto bytes = Encoded();
  for (auto _ : state) {
    // The same copy of the input that the ByteBuffer over the bytes makes.
    std::vector<std::uint8_t> copy(bytes);
    const std::uint8_t* in = copy.data();
    std::size_t at = 0;
    for (int i = 0; i < kRecords; ++i) {
      Mixed m;
      m.id = Take<std::int32_t>(in, at);
      m.level = Take<std::int16_t>(in, at);
      m.kind = Take<std::uint8_t>(in, at);
      m.gold = Take<std::int64_t>(in, at);
      m.rate = Take<float>(in, at);
      m.score = Take<double>(in, at);
      // Read as a byte and compared, since copying a byte other than 0 or 1 straight into a bool
      // would be undefined.
      m.vip = Take<std::uint8_t>(in, at) != 0;
      const auto n = static_cast<std::size_t>(Take<std::int32_t>(in, at));
      m.name.assign(reinterpret_cast<const char*>(in + at), n);
      at += n;
      m.seat = Take<std::uint16_t>(in, at);
      benchmark::DoNotOptimize(m);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpyRead);

// The same records written and read by a script, 64 to a buffer as above.
struct LuaFixture {
  // Members are destroyed in reverse order, so the two function handles go before the state they
  // came from, and the state before the world.
  quill::engine::World world;
  quill::lua::State state{std::make_shared<quill::lua::ScriptLoader>()};
  quill::lua::Function write;
  quill::lua::Function read;
  LuaFixture() {
    world.log().SetStderrLevel(quill::engine::LogLevel::Off);
    // Must come before the script runs, as its first line looks up ByteBuffer.New.
    state.BindAll({"ByteBuffer"});
    state.Start();
    state.DoString(R"lua(
      local New = ByteBuffer.New
      local m = { id = 123456, level = -7, kind = 3, gold = 987654321012, rate = 0.75,
                  score = 12345.678, vip = true, name = "player-name-0001", seat = 4 }
      function writeRecords(records)
        local b = New()
        for i = 1, records do
          b:WriteInt(m.id)
          b:WriteShort(m.level)
          b:WriteByte(m.kind)
          b:WriteLong(m.gold)
          b:WriteFloat(m.rate)
          b:WriteDouble(m.score)
          b:WriteBool(m.vip)
          b:WriteString(m.name)
          b:WriteUShort(m.seat)
        end
        return b
      end
      encoded = writeRecords(64):ToBytes()
      function readRecords(records)
        local b = New(encoded)
        local sum = 0
        for i = 1, records do
          local id = b:ReadInt()
          local level = b:ReadShort()
          local kind = b:ReadByte()
          local gold = b:ReadLong()
          local rate = b:ReadFloat()
          local score = b:ReadDouble()
          local vip = b:ReadBoolean()
          local name = b:ReadString()
          local seat = b:ReadUShort()
          sum = sum + id + level + kind + seat + #name
        end
        return sum
      end
    )lua");
    write = state.GetFunction("writeRecords");
    read = state.GetFunction("readRecords");
  }
};

// Built on the first call, which both Lua benchmarks make before their timed loop, so binding and
// compiling the script are not measured.
LuaFixture& Lua() {
  static LuaFixture fixture;
  return fixture;
}

void BM_LuaByteBufferWrite(benchmark::State& state) {
  const Mixed m;
  LuaFixture& lua = Lua();
  for (auto _ : state) lua.write.Call(kRecords);
  state.SetBytesProcessed(state.iterations() * kRecords *
                          static_cast<std::int64_t>(RecordBytes(m)));
}
BENCHMARK(BM_LuaByteBufferWrite);

void BM_LuaByteBufferRead(benchmark::State& state) {
  // Only the size is used, for the throughput figure; the script reads its own encoded global.
  const auto bytes = Encoded();
  LuaFixture& lua = Lua();
  for (auto _ : state) lua.read.Call(kRecords);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_LuaByteBufferRead);

}  // namespace

int main(int argc, char** argv) {
  // Each row gives a label, the benchmark to divide, the one to divide by and the target. The
  // names must equal the function names given to BENCHMARK, so renaming a benchmark means changing
  // its rows here.
  return quill::bench::RunWithRatios(
      argc, argv,
      {{"ByteBuffer writes / memcpy", "BM_ByteBufferWrite", "BM_MemcpyWrite", "none: reported"},
       {"ByteBuffer reads / memcpy", "BM_ByteBufferRead", "BM_MemcpyRead", "none: reported"},
       {"ByteBuffer writes from Lua / from C++", "BM_LuaByteBufferWrite", "BM_ByteBufferWrite",
        "3x or less"},
       {"ByteBuffer reads from Lua / from C++", "BM_LuaByteBufferRead", "BM_ByteBufferRead",
        "3x or less"}});
}
