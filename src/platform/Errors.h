#pragma once
// The error kinds every subsystem raises. Messages are UTF-16 because they
// end up on screen next to user text; what() carries the UTF-8 form.
#include <stdexcept>
#include <string>
#include <string_view>

namespace Vorlane {

class Error : public std::runtime_error {
 public:
  explicit Error(std::u16string message);
  // The text a user sees for this error.
  const std::u16string& Message() const noexcept { return message_; }

 private:
  std::u16string message_;
};

// A wrong argument. Its shown text is the message, a blank and
// "(Parameter 'name')".
class ArgumentError : public Error {
 public:
  ArgumentError(std::u16string_view message, std::u16string_view paramName);
  const std::u16string& ParamName() const noexcept { return paramName_; }

 private:
  std::u16string paramName_;
};

// A number outside its range: names the parameter and has no message of its own.
class ArgumentOutOfRangeError : public ArgumentError {
 public:
  explicit ArgumentOutOfRangeError(std::u16string_view paramName);
};

class CryptographicError : public Error {
 public:
  using Error::Error;
};

// Data ended before a read could be completed.
class EndOfDataError : public Error {
 public:
  EndOfDataError();
  using Error::Error;
};

class FormatError : public Error {
 public:
  using Error::Error;
};

class InvalidOperationError : public Error {
 public:
  using Error::Error;
};

class InvalidDataError : public Error {
 public:
  using Error::Error;
};

// A file-system failure; the message names what went wrong.
class IoError : public Error {
 public:
  using Error::Error;
};

// The user-visible text of any exception: Message() for ours, what() otherwise.
std::u16string ErrorMessage(const std::exception& error);

}  // namespace Vorlane
