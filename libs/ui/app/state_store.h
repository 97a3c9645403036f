#pragma once

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace qm::ui {

/// At most one value of each type, made on first use. A reference to one is good for as long as the store lives.
class StateStore {
 public:
  template <class State>
  State& get() {
    std::shared_ptr<void>& slot = slots_[typeid(State)];
    if (!slot) slot = std::make_shared<State>();
    return *static_cast<State*>(slot.get());
  }

  /// A value that starts over whenever it is asked for with another `generation`.
  template <class State>
  State& get_for(std::uint64_t generation) {
    Dated<State>& dated = get<Dated<State>>();
    if (dated.generation != generation) dated = {State{}, generation};
    return dated.state;
  }

 private:
  template <class State>
  struct Dated {
    State state{};
    std::uint64_t generation = 0;
  };

  std::unordered_map<std::type_index, std::shared_ptr<void>> slots_;
};

}  // namespace qm::ui
