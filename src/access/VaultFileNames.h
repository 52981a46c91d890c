#pragma once
// The file name a new vault gets: the name the user typed, made into a file
// name, or the first free default name in the vault's folder.
#include <string>
#include <string_view>

namespace Program {

inline constexpr std::u16string_view kDefaultVaultFileName = u"totp.vault";
inline constexpr std::u16string_view kVaultFileExtension = u".vault";

// Characters a typed vault file name may not hold: U+0000-U+001F and
// " < > | : * ? \ /.
bool IsInvalidVaultFileNameCharacter(char16_t c);

// Whether the name has an extension: a "." that is not its last character.
bool HasFileNameExtension(std::u16string_view name);

// The typed name, trimmed, with ".vault" appended when it has no extension;
// the empty text when the name is not allowed: an invalid character, "." or
// "..", or a result longer than the 100 units a vault name may have (the
// file name becomes the vault's stored name, and the reader refuses a longer one).
std::u16string NormalizeVaultFileName(std::u16string_view name);

// Whether anything is at the name in the folder, not only a regular file:
// a folder, a FIFO or a link (a dangling one too) would make the save of a
// new vault fail, since that save never replaces what it finds.
bool IsVaultFileNameTaken(std::u16string_view folder, std::u16string_view name);

// "totp.vault", else "totp1.vault", "totp2.vault", ...: the first name at
// which nothing exists in the folder. Raises IoError when every number up
// to 2147483646 is taken.
std::u16string FindAvailableDefaultVaultName(std::u16string_view folder);

}  // namespace Program
