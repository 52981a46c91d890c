/*
 * Builds the UTF-16 error kinds, each holding its message twice: as UTF-8 in the runtime_error
 * base for what(), and as UTF-16 for Message().
 */
#include "platform/Errors.h"

#include "platform/Utf16.h"

namespace Vorlane {

Error::Error(std::u16string message)
    : std::runtime_error(Utf16ToUtf8(message)), message_(std::move(message)) {}

namespace {
// For example, "Bad" with "key" gives "Bad (Parameter 'key')".
std::u16string WithParameter(std::u16string_view message, std::u16string_view paramName) {
  std::u16string text(message);
  text += u" (Parameter '";
  text += paramName;
  text += u"')";
  return text;
}
}  // namespace

ArgumentError::ArgumentError(std::u16string_view message, std::u16string_view paramName)
    : Error(WithParameter(message, paramName)), paramName_(paramName) {}

ArgumentOutOfRangeError::ArgumentOutOfRangeError(std::u16string_view paramName)
    : ArgumentError(u"Specified argument was out of the range of valid values.", paramName) {}

EndOfDataError::EndOfDataError() : Error(u"Unable to read beyond the end of the stream.") {}

std::u16string ErrorMessage(const std::exception& error) {
  // Our errors give back their UTF-16 text unchanged; any other exception's what() is read as
  // UTF-8 and converted.
  if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->Message();
  return Utf8ToUtf16(error.what());
}

}  // namespace Vorlane
