// "pb.slice": a reader over wire data that scripts walk with unpack, entering and leaving
// length-delimited values. The slice keeps its string alive through its environment table.
#include "lua/pb/LuaRawApi.h"
#include "lua/pb/ModuleState.h"
#include "lua/pb/WireReader.h"

#include <new>
#include <vector>

namespace quill::lua::pb::api {

namespace {

const char kMetatable[] = "pb.Slice";
// Counts the outermost view too, so 99 nested enters succeed and the next is refused.
constexpr size_t kMaxLevels = 100;

// The userdata: views.back() is the current one, views.front() the whole data given.
struct SliceBox {
  bool alive = true;  // false once collected: a finalizer may still hold the slice
  // Points into the Lua string held by the environment table; the box owns no copy.
  const char* data = nullptr;
  size_t size = 0;
  // Positions in every view are offsets from data, not from the enclosing view. At least one view
  // must be present, as the methods call back() without a test.
  std::vector<RawView> views;
};

// Raises an error unless slot 1 holds a live slice, so methods may use the result directly.
SliceBox& Check(lua_State* L) {
  auto* box = static_cast<SliceBox*>(luaL_checkudata(L, 1, kMetatable));
  if (!box->alive) luaL_error(L, "pb.slice: the slice has been collected");
  return *box;
}

// string.sub's positions: 1-based, negative from the end, clamped to 1..size.
RawView Range(lua_State* L, int first, size_t size) {
  // With size 5, -1 becomes 5, -9 becomes -3 and then 0, and 8 becomes 5.
  auto position = [size](lua_Integer pos) {
    if (pos < 0) pos += static_cast<lua_Integer>(size) + 1;
    if (pos < 0) pos = 0;
    return static_cast<size_t>(pos) > size ? size : static_cast<size_t>(pos);
  };
  size_t begin = position(luaL_optinteger(L, first, 1));
  // Turns the 1-based start into an offset; 0 and 1 both mean the first byte. The end needs no
  // such step, since an inclusive 1-based end equals an exclusive offset. For size 5, positions 2
  // and -2 give offsets 1 to 4.
  if (begin > 0) --begin;
  const size_t end = position(luaL_optinteger(L, first + 1, -1));
  // A reversed range such as 4, 2 becomes an empty view at its start.
  return end < begin ? RawView{begin, begin, begin} : RawView{begin, begin, end};
}

// Points the slice at slot 1 at the string at slot 2 (or at nothing) between the positions
// at slots 3 and 4, keeping the string alive.
void Assign(lua_State* L, SliceBox& box) {
  // Fills missing arguments with nil and drops extras, so the new table sits on top at slot 5.
  lua_settop(L, 4);
  lua_createtable(L, 1, 0);
  box.views.clear();
  box.data = nullptr;
  box.size = 0;
  if (!lua_isnoneornil(L, 2)) {
    size_t size = 0;
    box.data = luaL_checklstring(L, 2, &size);
    box.size = size;
    box.views.push_back(Range(L, 3, size));
    // A number at slot 2 was turned into a string in place by luaL_checklstring, so this stores
    // the very string that data points into.
    lua_pushvalue(L, 2);
    lua_rawseti(L, -2, 1);
  } else {
    // Without data there is still one empty view, which keeps back() valid.
    box.views.push_back({});
  }
  // Replacing the environment also drops the slice's hold on its former string.
  lua_setfenv(L, 1);
}

// Scripts can reach the finalizer through the metatable and call it with anything.
int Collect(lua_State* L) {
  auto* box = static_cast<SliceBox*>(luaL_testudata(L, 1, kMetatable));
  if (!box) return 0;
  if (box->alive) box->~SliceBox();
  box->alive = false;
  return 0;
}

int New(lua_State* L) {
  luaL_checkstring(L, 1);
  lua_settop(L, 3);
  // The box is constructed before the metatable is set, so the finalizer cannot meet raw memory.
  auto* box = new (lua_newuserdata(L, sizeof(SliceBox))) SliceBox();
  luaL_getmetatable(L, kMetatable);
  lua_setmetatable(L, -2);
  // Moving the slice to slot 1 shifts the arguments to slots 2 to 4, where Assign expects them.
  lua_insert(L, 1);  // slice, data, i, j
  Assign(L, *box);
  lua_settop(L, 1);
  return 1;
}

int Reset(lua_State* L) {
  Assign(L, Check(L));
  lua_settop(L, 1);
  return 1;
}

int Delete(lua_State* L) {
  SliceBox& box = Check(L);
  // Dropping the arguments makes Assign take its no-data path. The slice stays alive and can be
  // given new data with reset.
  lua_settop(L, 1);
  Assign(L, box);
  return 0;
}

int Level(lua_State* L) {
  SliceBox& box = Check(L);
  const auto levels = static_cast<lua_Integer>(box.views.size());
  if (lua_isnoneornil(L, 2)) {
    lua_pushinteger(L, levels);
    return 1;
  }
  lua_Integer level = luaL_checkinteger(L, 2);
  // Negative levels count from the innermost, so -1 is the current view.
  if (level < 0) level += levels + 1;
  if (level < 1 || level > levels) return 0;
  const RawView& view = box.views[static_cast<size_t>(level - 1)];
  // Position and start become 1-based; the exclusive end already equals the last 1-based position.
  // Offsets 2, 1 and 4 give 3, 2, 4.
  lua_pushinteger(L, static_cast<lua_Integer>(view.pos + 1));
  lua_pushinteger(L, static_cast<lua_Integer>(view.begin + 1));
  lua_pushinteger(L, static_cast<lua_Integer>(view.end));
  return 3;
}

// Without positions, enters the length-delimited value at the current position; with them, enters
// that range of the current view. Returns the slice itself, so calls can be chained.
int Enter(lua_State* L) {
  SliceBox& box = Check(L);
  if (box.views.size() >= kMaxLevels)
    return luaL_error(L, "pb.slice: enter nests more than %d levels", int(kMaxLevels));
  RawView& current = box.views.back();
  RawView inner;
  if (lua_isnoneornil(L, 2)) {
    WireReader reader(box.data, box.data + current.pos, box.data + current.end);
    std::string_view bytes;
    if (!reader.ReadLengthDelimited(bytes))
      return luaL_error(L,
                        "pb.slice: enter finds no complete length-delimited value at position %d",
                        int(current.pos + 1));
    const auto begin = static_cast<size_t>(bytes.data() - box.data);
    inner = {begin, begin, begin + bytes.size()};
    // The outer view moves past the value now, so leave resumes behind it. For the bytes 03 61 62
    // 63 at offset 0, the inner view is 1 to 4 and the outer position becomes 4.
    current.pos = reader.Offset();
  } else {
    const lua_Integer first = luaL_checkinteger(L, 2);
    const lua_Integer last = luaL_optinteger(L, 3, static_cast<lua_Integer>(current.end));
    // The lower bound is the view's start, not its position, so bytes already read can be entered
    // again. An end one before the start is allowed and gives an empty view. The outer position
    // does not move in this form.
    if (first < static_cast<lua_Integer>(current.begin) + 1 || last < first - 1 ||
        last > static_cast<lua_Integer>(current.end))
      return luaL_error(L, "pb.slice: enter(%d, %d) is outside the current view %d..%d", int(first),
                        int(last), int(current.begin + 1), int(current.end));
    inner = {static_cast<size_t>(first - 1), static_cast<size_t>(first - 1),
             static_cast<size_t>(last)};
  }
  // May reallocate the vector and so invalidate current, which is why it comes after the last use
  // of that reference.
  box.views.push_back(inner);
  lua_settop(L, 1);
  return 1;
}

// The outermost view is never removed: with three levels, leave(10) stops at one. Returns the
// slice and the levels that remain.
int Leave(lua_State* L) {
  SliceBox& box = Check(L);
  const lua_Integer count = luaL_optinteger(L, 2, 1);
  for (lua_Integer i = 0; i < count && box.views.size() > 1; ++i) box.views.pop_back();
  lua_settop(L, 1);
  lua_pushinteger(L, static_cast<lua_Integer>(box.views.size()));
  return 2;
}

// Returns the unread rest of the current view without moving its position.
int Result(lua_State* L) {
  SliceBox& box = Check(L);
  const RawView& view = box.views.back();
  lua_pushlstring(L, box.data == nullptr ? "" : box.data + view.pos, view.end - view.pos);
  return 1;
}

// Counts the unread bytes of the current view, so the length shrinks as unpack reads.
int Length(lua_State* L) {
  SliceBox& box = Check(L);
  lua_pushinteger(L, static_cast<lua_Integer>(box.views.back().end - box.views.back().pos));
  return 1;
}

// Uses only the address and skips Check, so it also works on a collected slice.
int ToString(lua_State* L) {
  lua_pushfstring(L, "pb.Slice: %p", lua_touserdata(L, 1));
  return 1;
}

// The unpack entry is the same function as pb.unpack; called as a method, it gets the slice as
// argument 1.
const luaL_Reg kMethods[] = {
    {"reset", Entry<Reset>},   {"delete", Entry<Delete>}, {"level", Entry<Level>},
    {"enter", Entry<Enter>},   {"leave", Entry<Leave>},   {"unpack", Entry<Unpack>},
    {"result", Entry<Result>}, {nullptr, nullptr},
};

void MakeMetatable(lua_State* L) {
  ModuleState::PushObjectMetatable(L, kMetatable, Collect, Entry<Length>, ToString, kMethods);
}

}  // namespace

// Returns null for other values with the stack unchanged, and raises an error for a collected
// slice. The pointer goes into the views vector, so it holds only until a view is added or
// removed.
RawView* ToSlice(lua_State* L, int index, std::string_view& data) {
  auto* box = static_cast<SliceBox*>(lua_touserdata(L, index));
  // lua_getmetatable pushes nothing when it fails, so there is nothing to pop here.
  if (box == nullptr || !lua_getmetatable(L, index)) return nullptr;
  luaL_getmetatable(L, kMetatable);
  // The box is read only after this identity test, since another library's userdata has a
  // different layout.
  const bool isSlice = lua_rawequal(L, -1, -2);
  lua_pop(L, 2);
  if (!isSlice) return nullptr;
  if (!box->alive) luaL_error(L, "pb.slice: the slice has been collected");
  data = {box->data == nullptr ? "" : box->data, box->size};
  return &box->views.back();
}

int OpenSlice(lua_State* L) {
  MakeMetatable(L);
  // The metatable stays in the registry under its name, where New and ToSlice fetch it.
  lua_pop(L, 1);
  lua_createtable(L, 0, 1);
  ModuleState::PushFunction(L, Entry<New>);
  lua_setfield(L, -2, "new");
  return 1;
}

}  // namespace quill::lua::pb::api
