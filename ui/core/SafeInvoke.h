#pragma once

#include <exception>
#include <utility>

namespace ui {

void HandleApplicationException(std::exception_ptr AError);

template <class F, class... A>
void SafeInvoke(const F& AHandler, A&&... AArgs) {
  if (!AHandler) return;
  // A copy runs: the handler may destroy the element that holds it.
  const F handler = AHandler;
  try {
    handler(std::forward<A>(AArgs)...);
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

}  // namespace ui
