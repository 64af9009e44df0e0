// StringList as scripts reach it: a growable list of texts (GameUtils.NewList).
#include "lua/Bind.h"
#include "util/StringList.h"

namespace quill::util {

// Plain member functions are bound directly, so an index outside the list throws std::out_of_range
// from here just as it does in C++.
QUILL_LUA_BINDINGS(GameUtilsFiles) {
  // A Doc text describes the entry just before it, so the two must move together. The get_Item and
  // ToArray lambdas return by value although the methods behind them give const references, so
  // later changes to the list do not reach what they returned. With two texts, get_Item accepts 0
  // and 1.
  m.Class<StringList>("StringList")
      .Doc("a growable list of texts (GameUtils.NewList makes one)")
      .Constructor<>()
      .Doc("an empty list")
      .Method("Add", &StringList::Add)
      .Doc("appends a text")
      .Method("Insert", &StringList::Insert)
      .Doc("inserts a text at a 0-based index (0..Count)")
      .Method("Remove", &StringList::Remove)
      .Doc("removes the first equal text; false when there is none")
      .Method("RemoveAt", &StringList::RemoveAt)
      .Doc("removes the text at a 0-based index")
      .Method("Clear", &StringList::Clear)
      .Doc("removes every text")
      .Method("Contains", &StringList::Contains)
      .Doc("whether an equal text is in the list")
      .Method("IndexOf", &StringList::IndexOf)
      .Doc("the 0-based index of the first equal text, or -1")
      .Method("get_Item", [](StringList& l, int i) { return l.Get(i); })
      .Doc("the text at a 0-based index")
      .Method("set_Item", [](StringList& l, int i, std::string v) { l.Set(i, std::move(v)); })
      .Doc("replaces the text at a 0-based index")
      .Method("ToArray", [](StringList& l) { return l.ToArray(); })
      .Doc("the texts as a Lua array")
      .Property("Count", &StringList::Count)
      .Doc("the number of texts");
}

}  // namespace quill::util
