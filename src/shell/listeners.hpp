// The events a window's page listens to, each listener by the id the page gave it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace sealdrop::shell {

class ListenerRegistry {
 public:
  // Returns the id, which is what the page's listen call answers.
  std::int64_t add(std::string event, std::int64_t id);
  void remove(std::string_view event, std::int64_t id);
  bool listens_to(std::string_view event) const;
  // The page is gone (a new document, its process ended, the window closed): none of its
  // listeners remains.
  void clear() { listeners_.clear(); }

 private:
  std::map<std::string, std::set<std::int64_t>, std::less<>> listeners_;
};

}  // namespace sealdrop::shell
