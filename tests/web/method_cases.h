// The method index of web_request and the name that goes out for it: 0 to 7
// name their method, anything else (or nothing) is GET.
#pragma once

#include <optional>
#include <string>
#include <utility>

inline const std::pair<std::optional<int>, std::string> kMethodCases[] = {
    {std::nullopt, "GET"}, {0, "GET"},     {1, "POST"},  {2, "HEAD"},    {3, "PUT"}, {4, "OPTIONS"},
    {5, "DELETE"},         {6, "TRACE"},   {7, "CONNECT"}, {8, "GET"},   {-1, "GET"}};
