/*
 * Matches text against patterns compiled once and kept in a cache shared by all threads. The mutex
 * covers lookup and compilation only; matching runs outside it.
 */
#include "engine/net/regex.h"

#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <utility>

#include "engine/log/log.h"

namespace engine {

bool regex_matches(std::string_view pattern, std::string_view text, std::size_t max_len,
                   RegexOptions options) {
  if (text.size() > max_len) return false;
  static std::mutex mutex;
  static std::map<std::pair<std::string, bool>, std::shared_ptr<const std::regex>, std::less<>> cache;
  std::shared_ptr<const std::regex> re;
  {
    std::lock_guard lock(mutex);
    // whole_text is not part of the key, because one compiled pattern serves both kinds of match.
    std::pair<std::string, bool> key{std::string(pattern), options.ignore_case};
    auto it = cache.find(key);
    if (it == cache.end()) {
      std::shared_ptr<const std::regex> compiled;
      auto flags = std::regex::ECMAScript;
      if (options.ignore_case) flags |= std::regex::icase;
      try {
        compiled = std::make_shared<const std::regex>(pattern.begin(), pattern.end(), flags);
      } catch (const std::regex_error& e) {
        log("regex: pattern does not compile: " + std::string(e.what()));
      }
      // The cache grows to 65 entries, and the next new pattern empties it first. A pattern that
      // failed is stored as null, so it is not compiled or logged again until then.
      if (cache.size() > 64) cache.clear();
      it = cache.emplace(std::move(key), compiled).first;
    }
    // This shared copy keeps the pattern alive if another thread clears the cache during the
    // match.
    re = it->second;
  }
  if (!re) return false;
  try {
    return options.whole_text ? std::regex_match(text.begin(), text.end(), *re)
                              : std::regex_search(text.begin(), text.end(), *re);
  } catch (const std::regex_error& e) {  // complexity or stack limits of the matcher
    log("regex: matching failed: " + std::string(e.what()));
    return false;
  }
}

}  // namespace engine
