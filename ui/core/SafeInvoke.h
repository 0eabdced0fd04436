#pragma once

#include <exception>
#include <utility>

namespace ui {

void HandleApplicationException(std::exception_ptr AError);

template <class F, class... A>
void SafeInvoke(const F& AHandler, A&&... AArgs) {
  if (!AHandler) return;
  try {
    AHandler(std::forward<A>(AArgs)...);
  } catch (...) {
    HandleApplicationException(std::current_exception());
  }
}

}  // namespace ui
