/*
 * Loads a descriptor set in three steps: parse the bytes, check the whole schema, then write enums
 * and messages into the registry. SchemaCheck works only through a const registry reference, so a
 * fault it finds leaves the registry as it was. The build step relies on that check and parses
 * defaults again without testing the result. Fields point to registry slots rather than to
 * finished types, which lets types refer to each other in any order.
 */
#include "lua/pb/DescriptorLoader.h"

#include "lua/pb/DefaultValueText.h"
#include "lua/pb/DescriptorSet.h"

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>

namespace quill::lua::pb {

namespace {

// Equals 536870911: a 32-bit tag keeps 29 bits for the number after the three wire type bits.
constexpr int64_t kMaxFieldNumber = (int64_t{1} << 29) - 1;

enum class Kind { Message, Enum };

class SchemaCheck {
 public:
  SchemaCheck(const TypeRegistry& registry, const DescriptorSet& set)
      : registry_(registry), set_(set) {}

  // Every name is declared before any message is checked, since fields may refer to types that
  // come later in the set. The first fault ends the run; an empty string means none was found.
  std::string Run() {
    for (const auto& e : set_.enums) {
      if (auto error = Declare(e.fullName, Kind::Enum); !error.empty()) return error;
    }
    for (const auto& m : set_.messages) {
      if (auto error = Declare(m.fullName, Kind::Message); !error.empty()) return error;
    }
    for (const auto& m : set_.messages) {
      if (auto error = CheckMessage(m); !error.empty()) return error;
    }
    return CheckLoadedEnumDefaults();
  }

 private:
  std::string Declare(const std::string& name, Kind kind) {
    // Messages and enums share one map, so a message and an enum of the same name in one load also
    // count as a duplicate.
    if (!batch_.emplace(name, kind).second) return "type '" + name + "' is defined twice";
    // Only a change of kind is refused here. A name the registry already knows as the same kind
    // passes and is defined anew by Load.
    const bool clash = kind == Kind::Enum ? registry_.MessageEntry(name) != nullptr
                                          : registry_.EnumEntry(name) != nullptr;
    if (clash)
      return "type '" + name + "' is already known as " +
             (kind == Kind::Enum ? "a message" : "an enum");
    return {};
  }

  // The kind a name is known as, in this load or in earlier ones; empty when unknown.
  std::optional<Kind> KindOf(const std::string& name) const {
    if (auto it = batch_.find(name); it != batch_.end()) return it->second;
    if (registry_.MessageEntry(name) != nullptr) return Kind::Message;
    if (registry_.EnumEntry(name) != nullptr) return Kind::Enum;
    return std::nullopt;
  }

  std::string CheckMessage(const MessageProto& m) {
    std::set<int64_t> numbers;
    std::set<std::string> names;
    for (const auto& f : m.fields) {
      const std::string where = "field '" + f.name + "' of '" + m.fullName + "'";
      if (f.name.empty()) return "a field of '" + m.fullName + "' has no name";
      // The parser turns numbers too big for this range into -1, and a field without a number
      // keeps 0, so both end here.
      if (f.number < 1 || f.number > kMaxFieldNumber) return where + " has an invalid number";
      if (!numbers.insert(f.number).second)
        return where + " reuses number " + std::to_string(f.number);
      if (!names.insert(f.name).second) return where + " is declared twice";
      if (f.label < 1 || f.label > 3) return where + " has an invalid label";
      if (f.oneofIndex >= static_cast<int>(m.oneofs.size()) || f.oneofIndex < -1)
        return where + " names a missing oneof";
      const int type = ResolvedType(f);
      if (!IsValidFieldType(type)) return where + " has an unknown type";
      const auto kind = static_cast<FieldType>(type);
      if (kind == FieldType::Message || kind == FieldType::Group || kind == FieldType::Enum) {
        if (f.typeName.empty()) return where + " does not name its type";
        const auto known = KindOf(QualifiedName(f.typeName));
        const Kind wanted = kind == FieldType::Enum ? Kind::Enum : Kind::Message;
        // An unknown name passes, since the type may come in a later load. Only a known type of
        // the wrong kind is a fault.
        if (known && *known != wanted)
          return where + " refers to '" + QualifiedName(f.typeName) + "', which is " +
                 (*known == Kind::Enum ? "an enum" : "a message");
      }
      if (f.defaultValue) {
        // This value is thrown away; parsing it here makes sure that BuildField can parse the same
        // text later without failing.
        DefaultValue parsed;
        if (f.label == 3 || !ParseDefaultValue(kind, *f.defaultValue, parsed) ||
            (kind == FieldType::Float && !FitsFloat(parsed.real)))
          return where + " has an invalid default value";
        if (kind == FieldType::Enum && !EnumHasValue(QualifiedName(f.typeName), parsed.text))
          return where + " has default '" + parsed.text + "', which is no value of enum '" +
                 QualifiedName(f.typeName) + "'";
      }
    }
    if (m.mapEntry) return CheckMapEntry(m);
    return {};
  }

  // Infinities and NaN pass because a float has them too. A finite 1e39 fits a double but exceeds
  // the float maximum of about 3.4e38, and is refused.
  static bool FitsFloat(double value) {
    return !std::isfinite(value) || std::fabs(value) <= std::numeric_limits<float>::max();
  }

  // Whether the enum (in this load, else as loaded before) has the value; true while the
  // enum is not known yet, since it is checked when it arrives.
  bool EnumHasValue(const std::string& enumName, const std::string& valueName) const {
    for (const auto& e : set_.enums) {
      // This load's definition decides even when the registry has an older one, because it is
      // about to replace it.
      if (e.fullName != enumName) continue;
      for (const auto& value : e.values)
        if (value.first == valueName) return true;
      return false;
    }
    const EnumType* loaded = registry_.FindEnum(enumName);
    return loaded == nullptr || loaded->FindByName(valueName) != nullptr;
  }

  // Fields loaded before, of messages this load leaves alone, whose enum this load defines.
  std::string CheckLoadedEnumDefaults() const {
    if (set_.enums.empty()) return {};
    for (const TypeSummary& summary : registry_.Summaries()) {
      if (summary.kind == TypeKind::Enum || batch_.count(summary.fullName) != 0) continue;
      const MessageType* message = registry_.FindMessage(summary.fullName);
      for (const Field& f : message->Fields()) {
        if (f.type != FieldType::Enum || !f.defaultValue.declared) continue;
        // Only enums in this load can lose a value. If a loaded field defaults to "RED" and the
        // new enum drops "RED", the load is refused.
        if (batch_.count(f.typeName) == 0 || EnumHasValue(f.typeName, f.defaultValue.text))
          continue;
        return "enum '" + f.typeName + "' has no value '" + f.defaultValue.text +
               "', the default of field '" + f.name + "' of '" + message->FullName() + "'";
      }
    }
    return {};
  }

  std::string CheckMapEntry(const MessageProto& m) {
    const FieldProto* key = nullptr;
    const FieldProto* value = nullptr;
    for (const auto& f : m.fields) {
      if (f.number == 1) key = &f;
      if (f.number == 2) value = &f;
    }
    // CheckMessage has already refused repeated numbers, so two fields with both 1 and 2 present
    // means exactly one key and one value.
    if (key == nullptr || value == nullptr || m.fields.size() != 2 || key->label == 3 ||
        value->label == 3)
      return "map entry '" + m.fullName + "' is malformed";
    switch (static_cast<FieldType>(ResolvedType(*key))) {
      case FieldType::Float:
      case FieldType::Double:
      case FieldType::Bytes:
      case FieldType::Message:
      case FieldType::Group:
      case FieldType::Enum:
        return "map entry '" + m.fullName + "' has a key type maps do not allow";
      default:
        return {};
    }
  }

 public:
  // Descriptors normally state the type; when only the type name is given, look it up.
  int ResolvedType(const FieldProto& f) const {
    // A stated type is returned as it is, and 0 means that nothing tells the type. Load asks again
    // while building, so Run must have filled batch_ by then.
    if (f.type != 0 || f.typeName.empty()) return f.type;
    const auto known = KindOf(QualifiedName(f.typeName));
    if (!known) return 0;
    return static_cast<int>(*known == Kind::Enum ? FieldType::Enum : FieldType::Message);
  }

 private:
  const TypeRegistry& registry_;
  const DescriptorSet& set_;
  std::unordered_map<std::string, Kind> batch_;
};

Field BuildField(TypeRegistry& registry, const MessageProto& m, const FieldProto& f,
                 FieldType type) {
  Field field;
  field.name = f.name;
  field.nameSlot = registry.Names().Intern(f.name);
  field.number = static_cast<uint32_t>(f.number);
  field.type = type;
  field.label = static_cast<Label>(f.label);
  field.oneof = f.oneofIndex;
  if (field.IsRepeated()) {
    // The packed option wins when present; otherwise proto3 packs and proto2 does not. A repeated
    // int32 without the option is thus packed in proto3 only, and a type that cannot be packed
    // never is.
    field.packed = IsPackable(type) && f.packed.value_or(m.proto3);
    field.explicitPresence = false;
  } else {
    field.explicitPresence =
        !m.proto3 || field.IsMessage() || f.oneofIndex >= 0 || f.proto3Optional;
  }
  if (type == FieldType::Message || type == FieldType::Group) {
    field.typeName = QualifiedName(f.typeName);
    // The slot may not be defined yet. The field keeps its address, so the registry must not move
    // slots.
    field.message = &registry.MessageSlot(field.typeName);
  } else if (type == FieldType::Enum) {
    field.typeName = QualifiedName(f.typeName);
    field.enumType = &registry.EnumSlot(field.typeName);
  }
  if (f.defaultValue) {
    // A float default of 0.1 ends up as 0.10000000149011612.
    ParseDefaultValue(type, *f.defaultValue, field.defaultValue);
    // Stored as a float, the value reads back rounded: the default must read the same.
    if (type == FieldType::Float)
      field.defaultValue.real = static_cast<float>(field.defaultValue.real);
  }
  return field;
}

}  // namespace

std::string DescriptorLoader::Load(std::string_view bytes) {
  std::string error;
  const auto set = ParseDescriptorSet(bytes, error);
  if (!set) return error;
  SchemaCheck check(registry_, *set);
  // Up to here nothing in the registry has changed; this must stay the last step before the
  // writes.
  if (error = check.Run(); !error.empty()) return error;

  for (const auto& e : set->enums) {
    std::vector<EnumValue> values;
    values.reserve(e.values.size());
    for (const auto& [name, number] : e.values)
      values.push_back({name, registry_.Names().Intern(name), number});
    registry_.EnumSlot(e.fullName).Define(std::move(values));
  }
  for (const auto& m : set->messages) {
    MessageType::Definition definition;
    definition.proto3 = m.proto3;
    definition.mapEntry = m.mapEntry;
    definition.oneofs = m.oneofs;
    for (const auto& f : m.fields)
      definition.fields.push_back(
          BuildField(registry_, m, f, static_cast<FieldType>(check.ResolvedType(f))));
    // The check above already ruled out what define could refuse.
    if (auto refused = registry_.MessageSlot(m.fullName).Define(std::move(definition));
        !refused.empty())
      return refused;
  }
  return {};
}

}  // namespace quill::lua::pb
