/*
 * Provides the import and export menus, each of which currently offers only Aegis. Choose turns a
 * selection popup's answer into an index, or -1 when the popup was cancelled. Import goes straight
 * to ImportAegis, while Export opens a second choice that calls ExportAegis with true for the
 * encrypted format.
 */
#include "aegis/ImportExportMenus.h"

#include <array>
#include <string>

#include "aegis/AegisExport.h"
#include "aegis/AegisImport.h"
#include "console/Popups.h"
#include "platform/Console.h"

namespace Program {
namespace {

// The chosen index, or -1 when the popup was left with Esc or Left.
template <std::size_t N>
std::int32_t Choose(std::u16string_view title, std::u16string_view subtitle,
                    const std::array<std::u16string, N>& options) {
  std::int32_t selected = 0;
  const int key = ShowSelectionPopup(title, subtitle, options, 0, selected);
  // Only Enter or Right confirms the choice; any other key the popup returns counts as cancelling.
  const bool chosen = key == Vorlane::ConsoleKey::Enter || key == Vorlane::ConsoleKey::RightArrow;
  return chosen ? selected : -1;
}

}  // namespace

void ImportMenu() {
  const std::array<std::u16string, 1> options{u"Aegis Authenticator"};
  if (Choose(u"IMPORT", u"Import TOTP entries from another authenticator app.", options) == 0) ImportAegis();
}

void ExportMenu() {
  const std::array<std::u16string, 1> options{u"Aegis Authenticator"};
  if (Choose(u"EXPORT", u"Export TOTP entries for use with another authenticator app.", options) == 0)
    ExportAegisMenu();
}

void ExportAegisMenu() {
  const std::array<std::u16string, 2> options{u"JSON (Plaintext)", u"JSON (Encrypted)"};
  const std::int32_t chosen = Choose(u"EXPORT - AEGIS", u"Choose the Aegis-compatible JSON export format.", options);
  // Index 1 is "JSON (Encrypted)", so the bool passed is true only for the encrypted export.
  if (chosen >= 0) ExportAegis(chosen == 1);
}

}  // namespace Program
