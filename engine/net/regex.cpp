#include "engine/net/regex.h"

#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>

#include "engine/log/log.h"

namespace engine {

bool regex_match_unanchored(std::string_view pattern, std::string_view text, std::size_t max_len) {
  if (text.size() > max_len) return false;
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const std::regex>, std::less<>> cache;
  std::shared_ptr<const std::regex> re;
  {
    std::lock_guard lock(mutex);
    auto it = cache.find(pattern);
    if (it == cache.end()) {
      std::shared_ptr<const std::regex> compiled;
      try {
        compiled = std::make_shared<const std::regex>(pattern.begin(), pattern.end(), std::regex::ECMAScript);
      } catch (const std::regex_error& e) {
        log("regex: pattern does not compile: " + std::string(e.what()));
      }
      if (cache.size() > 64) cache.clear();
      it = cache.emplace(std::string(pattern), compiled).first;
    }
    re = it->second;
  }
  if (!re) return false;
  try {
    return std::regex_search(text.begin(), text.end(), *re);
  } catch (const std::regex_error& e) {  // complexity or stack limits of the matcher
    log("regex: search failed: " + std::string(e.what()));
    return false;
  }
}

}  // namespace engine
