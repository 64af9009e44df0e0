// Drives the binding layer's fast path, and the classic members beside it, with wrong and
// destroyed arguments. The input is a program of four-byte steps: a member (fast and classic
// methods, property reads and writes of ByteBuffer and of an engine component), the object
// it is called on, two arguments, and how often to repeat the call, so that compiled traces
// meet the odd value too. Objects are live and destroyed components, growing and fixed
// buffers, boxes of other classes, a table wearing a box metatable, foreign userdata,
// numbers at and past every range, texts and nil; a step may also destroy a component.
// Every call runs under pcall: it either returns or raises a string, and the process never
// crashes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "lua/Bind.h"
#include "lua/State.h"

namespace {

class Probe : public quill::engine::Behaviour {
 public:
  int Push(int n) { return total_ += n; }
  double Mix(double x, bool flip) const { return flip ? -x : x; }
  std::string Tag(std::string_view text) const { return std::string(text) + "!"; }
  int Total() const { return total_; }
  void Reset(int total) { total_ = total; }

 private:
  int total_ = 0;
};

QUILL_LUA_BINDINGS(FuzzProbe) {
  m.Class<Probe>("Probe")
      .Doc("a component with members on the fast path")
      .FastMethod("Push", &Probe::Push)
      .Doc("adds")
      .FastMethod("Mix", &Probe::Mix)
      .Doc("mixes")
      .FastMethod("Tag", &Probe::Tag)
      .Doc("tags")
      .FastProperty("total", &Probe::Total)
      .Doc("the sum")
      .Method("Add", &Probe::Push)
      .Doc("adds, on the classic path")
      .Method("Flip", [](Probe& p, double x, bool flip) { return p.Mix(x, flip); })
      .Doc("mixes, on the classic path")
      .Method("Label", [](Probe& p, const std::string& text,
                          std::int64_t n) { return p.Tag(text) + std::to_string(n); })
      .Doc("tags and counts, on the classic path")
      .Property("count", &Probe::Total, &Probe::Reset)
      .Doc("the sum, on the classic path")
      .Static("Make",
              [] { return quill::engine::GameObject::Create("probe")->AddComponent<Probe>(); })
      .Doc("a new probe");
}

const char* kProgram = R"lua(
local members = {
  ByteBuffer.WriteInt, ByteBuffer.WriteByte, ByteBuffer.WriteLong, ByteBuffer.WriteULong,
  ByteBuffer.WriteBool, ByteBuffer.WriteDouble, ByteBuffer.WriteString, ByteBuffer.WriteBytes,
  ByteBuffer.ReadInt, ByteBuffer.ReadString, ByteBuffer.ReadBytes, ByteBuffer.ReadBoolean,
  ByteBuffer.ReadULong, ByteBuffer.ToBytes, ByteBuffer.WriteChar,
  Probe.Push, Probe.Mix, Probe.Tag,
  function(o) return o.Length end, function(o) return o.Position end,
  function(o) return o.total end, function(o, v) o.total = v end,
  function(o, a, b) return o:WriteString(a, b) end, function(o, a) return o:ReadBytes(a) end,
  Probe.Add, Probe.Flip, Probe.Label, function(o) return o.count end,
  function(o, v) o.count = v end, ByteBuffer.Write, ByteBuffer.WriteInts, ByteBuffer.ReadInts,
}
local probes = { Probe.Make(), Probe.Make(), Probe.Make() }
local dead = Probe.Make()
GameObject.DestroyImmediate(dead.gameObject)
local buffers = { ByteBuffer.New(), ByteBuffer.New("\1\2\3\4\5\6\7\8") }
local fake = setmetatable({}, getmetatable(ByteBuffer.New()))
local values = {
  function() return buffers[1] end, function() return buffers[2] end,
  function() return probes[1] end, function() return probes[2] end, function() return dead end,
  function() return fake end, function() return io.stdout end, function() return newproxy(true) end,
  function() return ByteBufferMgr.Instance end, function() return ByteBuffer end,
  function() return nil end, function() return true end, function() return false end,
  function() return 0 end, function() return -1 end, function() return 2^31 end,
  function() return -2^31 - 1 end, function() return 2^63 end, function() return 2^64 end,
  function() return 0/0 end, function() return 1/0 end, function() return 1.5 end,
  function() return 255 end, function() return 256 end, function() return 65536 end,
  function() return "" end, function() return "12" end, function() return "x\0y" end,
  function() return {} end, function() return print end, function() return 1e300 end,
  function() return coroutine.create(print) end,
}
function run(s)
  for i = 1, #s - 3, 4 do
    local op, b1, b2, b3 = s:byte(i, i + 3)
    if op == 255 then
      local k = b1 % #probes + 1
      pcall(function() GameObject.DestroyImmediate(probes[k].gameObject) end)
      if b2 % 2 == 0 then probes[k] = Probe.Make() end
    elseif op == 254 then
      buffers[1] = ByteBuffer.New()
    else
      local member = members[op % #members + 1]
      local self = values[b1 % #values + 1]()
      local a = values[b2 % #values + 1]()
      local b = values[(b3 % 64) % #values + 1]()
      for k = 1, 1 + (b3 >= 192 and 300 or 0) do
        local ok, e = pcall(member, self, a, b)
        if not ok and type(e) ~= "string" then error("an error that is not a text") end
      end
    end
    if buffers[1].Length > 1e6 then buffers[1] = ByteBuffer.New() end
  end
end
)lua";

struct Harness {
  quill::engine::World world;
  quill::lua::State state{std::make_shared<quill::lua::ScriptLoader>()};
  quill::lua::Function run;
  Harness() {
    world.log().SetStderrLevel(quill::engine::LogLevel::Off);
    state.BindAll({"FuzzProbe", "ByteBuffer"});
    state.Start();
    state.DoString(kProgram);
    run = state.GetFunction("run");
  }
};

}  // namespace

// A fresh state per input: what the input leaves behind is released when it closes, and
// each input meets cold code first and compiled traces after its repeated steps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  Harness harness;
  // A raise here would be the program's own "error that is not a text": a finding.
  harness.run.Call(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
