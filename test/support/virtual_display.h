#pragma once
// An X display of its own for a program that opens real windows: an Xvfb started on a free
// display number, ended when the object goes. Programs started meanwhile reach it through
// name() in their DISPLAY.
//
//   vmtest::VirtualDisplay x("1280x720x24");
//   if (x.name().empty()) skip(x.why_not());
#include <string>
#include <sys/types.h>

namespace vmtest {

class VirtualDisplay {
 public:
  // screen: WxHxDEPTH of the display's one screen.
  explicit VirtualDisplay(const std::string& screen);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":N"; empty when there is none
  const std::string& why_not() const { return why_not_; }

 private:
  std::string name_, why_not_;
  pid_t pid_ = -1;
};

// The full path of a program found on PATH, or "".
std::string find_on_path(const std::string& program);

}  // namespace vmtest
