#include "engine/runtime/Services.h"

#include <algorithm>

namespace quill::engine {

void Services::BeginMaking(std::type_index type) {
  if (std::find(making_.begin(), making_.end(), type) != making_.end()) {
    throw std::logic_error(std::string("service ") + type.name() +
                           " needs itself while it is being made");
  }
  making_.push_back(type);
}

void Services::AbandonMaking(std::type_index type) {
  auto it = std::find(making_.begin(), making_.end(), type);
  if (it != making_.end()) making_.erase(it);
}

void Services::EndMaking(std::type_index type, std::unique_ptr<Erased> box, void* object) {
  making_.pop_back();
  order_.push_back({type, std::move(box)});
  byType_[type] = object;
}

void Services::DestroyAll() {
  while (!order_.empty()) {
    Made last = std::move(order_.back());
    order_.pop_back();
    last.box.reset();  // still findable while its destructor runs
    byType_.erase(last.type);
  }
}

}  // namespace quill::engine
