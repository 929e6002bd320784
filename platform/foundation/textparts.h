// Text helpers of the foundation stand-in for cutting settings texts into parts: splitting at a
// separator the way the platform's string class does it, and trimming blanks and tabs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The parts of text between every occurrence of separator, in order, empty parts kept (",a,"
// gives "", "a", ""); the whole text as the one part when separator does not occur or is empty.
std::vector<std::string> splitAt(std::string_view text, std::string_view separator);

// The text without leading and trailing spaces and tabs; "" when nothing else is left.
std::string trimSpacesAndTabs(std::string_view text);

} // namespace platform
