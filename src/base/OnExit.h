// Calls a function when leaving a scope, however it is left: early
// returns and exceptions alike.
#pragma once

namespace tessan {

template <typename F>
struct OnExit {
  F f;
  ~OnExit() { f(); }
};
template <typename F>
OnExit(F) -> OnExit<F>;

}  // namespace tessan
