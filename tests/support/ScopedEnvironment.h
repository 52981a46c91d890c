/*
 * Reads the variable's current value at construction, then applies or removes the given value. The
 * destructor puts the saved value back, and unsets the variable when it had none before.
 */
#pragma once
// One environment variable set, or unset, for a scope and restored after.
#include <cstdlib>
#include <optional>
#include <string>

namespace TestSupport {

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* previous = std::getenv(name)) previous_ = previous;
    Set(value);
  }
  ~ScopedEnvironment() { Set(previous_); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<std::string>& value) const {
    if (value) ::setenv(name_, value->c_str(), 1);
    else ::unsetenv(name_);
  }

  // Only the pointer is kept, so the name's text must outlive this object.
  const char* name_;
  std::optional<std::string> previous_;
};

}  // namespace TestSupport
