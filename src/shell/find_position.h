#pragma once
// Where a find bar stands among the page's matches: which one is selected of how many, as it
// steps forward and back around the ends, and how that reads ("2 of 5").
#include <cstdint>
#include <string>

namespace shell {

class FindPosition {
 public:
  // A new search: its first match is selected when there is one.
  void start(std::uint32_t count) {
    count_ = count;
    current_ = count == 0 ? 0 : 1;
  }
  // Steps to the next or previous match, from the last back to the first and the other way.
  void forward() {
    if (count_ != 0) current_ = current_ % count_ + 1;
  }
  void backward() {
    if (count_ != 0) current_ = (current_ + count_ - 2) % count_ + 1;
  }
  bool any() const { return count_ != 0; }
  std::string text() const;

 private:
  std::uint32_t count_ = 0;
  // From 1; 0 without matches.
  std::uint32_t current_ = 0;
};

}  // namespace shell
