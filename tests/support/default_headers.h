// The four default request headers that web_request adds, written out once
// for every test that checks them: in order, as they go on the wire.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace test_support {

// Name and value of each, for a request whose own address is referer.
inline std::vector<std::pair<std::string, std::string>> default_headers(const std::string& referer) {
  return {{"Accept", "*/*"},
          {"Referer", referer},
          {"Accept-Language", "zh-cn"},
          {"User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"}};
}

// The same as "Name: value" lines.
inline std::vector<std::string> default_header_lines(const std::string& referer) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : default_headers(referer)) lines.push_back(name + ": " + value);
  return lines;
}

}  // namespace test_support
