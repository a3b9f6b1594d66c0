#pragma once

// vuri::FiniteStateMachine<CharT>: a character state machine that cuts a
// text into tokens through callbacks on its transitions. The machine owns
// its states; a state has at most one transition per character and an
// optional default transition for every other character. Process() walks
// the text: before-callback, append the character to the token, after-
// callback, move on; a callback that returns true resets (empties) the
// token. The token is a view into the text being processed, so callbacks
// copy what they keep. One thread uses a machine at a time.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vuri {

template <class CharT>
class FiniteStateMachine {
 public:
  class IStateMachineCallback {
   public:
    virtual ~IStateMachineCallback() = default;
    // Called with the current token; true resets the token.
    virtual bool operator()(const CharT* token, unsigned long length) = 0;
  };

  template <class F>
  class CallbackWrapper : public IStateMachineCallback {
   public:
    explicit CallbackWrapper(F f) : f_(std::move(f)) {}
    bool operator()(const CharT* token, unsigned long length) override { return f_(token, length); }

   private:
    F f_;
  };

  template <class F>
  static std::shared_ptr<IStateMachineCallback> MakeCallback(F f) {
    return std::make_shared<CallbackWrapper<F>>(std::move(f));
  }

  struct State;
  struct Transition {
    CharT character;
    State* target;
    std::shared_ptr<IStateMachineCallback> before;
    std::shared_ptr<IStateMachineCallback> after;
  };
  struct State {
    std::vector<Transition> transitions;
    bool accepting = false;
    // Taken for a character without its own transition; a null target
    // means there is none.
    Transition default_transition{CharT(), nullptr, nullptr, nullptr};
  };

  FiniteStateMachine() : initial_(new State) {}
  virtual ~FiniteStateMachine() = default;
  FiniteStateMachine(const FiniteStateMachine&) = delete;
  FiniteStateMachine& operator=(const FiniteStateMachine&) = delete;

  State* InitialState() const noexcept { return initial_.get(); }

  // A new empty state under `name`. A state of that name is replaced:
  // every transition (of every state, the initial one included) that leads
  // to it is removed first, so none is left pointing at a deleted state.
  State* AddState(const std::basic_string<CharT>& name) {
    auto it = states_.find(name);
    if (it != states_.end()) {
      State* old = it->second.get();
      auto unlink = [old](State& state) {
        auto& list = state.transitions;
        for (auto t = list.begin(); t != list.end();) {
          t = t->target == old ? list.erase(t) : t + 1;
        }
        if (state.default_transition.target == old) state.default_transition = Transition{CharT(), nullptr, nullptr, nullptr};
      };
      unlink(*initial_);
      for (auto& entry : states_) unlink(*entry.second);
      states_.erase(it);
    }
    State* state = new State;
    states_.emplace(name, std::unique_ptr<State>(state));
    return state;
  }

  // Adds or replaces the transition of `from` on `c`.
  void AddTransition(State* from, CharT c, State* to, std::shared_ptr<IStateMachineCallback> before = nullptr,
                     std::shared_ptr<IStateMachineCallback> after = nullptr) {
    for (auto& t : from->transitions) {
      if (t.character == c) {
        t.target = to;
        t.before = std::move(before);
        t.after = std::move(after);
        return;
      }
    }
    from->transitions.push_back(Transition{c, to, std::move(before), std::move(after)});
  }

  // Whether the whole text is accepted. A callback's exception resets the
  // token and passes on. The token starts empty: a token left from an
  // earlier text would point into memory that may be gone.
  bool Process(const CharT* text, unsigned long length) {
    ResetToken();
    State* state = initial_.get();
    for (unsigned long i = 0; i < length; ++i) {
      const Transition* step = nullptr;
      for (const auto& t : state->transitions) {
        if (t.character == text[i]) {
          step = &t;
          break;
        }
      }
      if (step == nullptr) step = &state->default_transition;
      if (step->target == nullptr) {
        ResetToken();
        return false;
      }
      try {
        if (step->before && (*step->before)(token_, token_length_)) ResetToken();
        if (token_ == nullptr) token_ = text + i;
        ++token_length_;
        if (step->after && (*step->after)(token_, token_length_)) ResetToken();
      } catch (...) {
        ResetToken();
        throw;
      }
      state = step->target;
    }
    return state->accepting;
  }

 private:
  void ResetToken() noexcept {
    token_ = nullptr;
    token_length_ = 0;
  }

  std::unique_ptr<State> initial_;
  std::map<std::basic_string<CharT>, std::unique_ptr<State>> states_;
  const CharT* token_ = nullptr;
  unsigned long token_length_ = 0;
};

}  // namespace vuri
