// The builder's setters; `build` and the running application are the platform's.
#include "shell/app.hpp"

#include <utility>

namespace sealdrop::shell {

Builder& Builder::service(std::unique_ptr<Service> service) {
  services_.push_back(std::move(service));
  return *this;
}

Builder& Builder::handler(InvocationHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::files(std::vector<std::string> paths) {
  files_ = std::move(paths);
  return *this;
}

Builder& Builder::before_exit(std::function<void()> step) {
  before_exit_ = std::move(step);
  return *this;
}

}  // namespace sealdrop::shell
