#include "console/WaitingNotice.h"

#include <algorithm>

#include "console/PopupLayer.h"
#include "console/Popups.h"
#include "console/SafeConsole.h"
#include "console/WholeScreen.h"
#include "platform/Current.h"
#include "platform/TypedText.h"

namespace Program::StatusDetail {

using Vorlane::ConsoleColor;

namespace {

constexpr std::u16string_view kMargin = u"  ";

// `row` in pieces of at most `width` units, never between the halves of a
// pair, which would show as two replacement characters.
void BreakLongRow(std::u16string_view row, std::size_t width, std::vector<std::u16string>& out) {
  do {
    std::size_t take = std::min(width, row.size());
    if (take > 1 && take < row.size() && Vorlane::IsHighSurrogate(row[take - 1]) && Vorlane::IsLowSurrogate(row[take]))
      --take;
    out.emplace_back(row.substr(0, take));
    row.remove_prefix(take);
  } while (!row.empty());
}

}  // namespace

std::vector<NoticeLine> NoticeRows(const std::vector<NoticeLine>& lines, int width, int height) {
  // Short of the last column, as the screens' own rows are, after the margin.
  const auto room = static_cast<std::size_t>(std::max(1, width - 1 - static_cast<int>(kMargin.size())));
  std::vector<std::vector<NoticeLine>> blocks;
  for (const NoticeLine& line : lines) {
    std::vector<NoticeLine>& block = blocks.emplace_back();
    if (line.text.empty()) {
      block.push_back({u"", line.colour});
      continue;
    }
    std::vector<std::u16string> pieces;
    for (const std::u16string& row : WrapWords(line.text, room)) BreakLongRow(row, room, pieces);
    for (std::u16string& piece : pieces) block.push_back({std::u16string(kMargin) + piece, line.colour});
  }
  const auto total = [&blocks] {
    std::size_t count = 0;
    for (const auto& block : blocks) count += block.size();
    return count;
  };
  const auto limit = static_cast<std::size_t>(std::max(1, height));
  // Blank rows go first, from the top.
  for (auto block = blocks.begin(); total() > limit && block != blocks.end();) {
    if (block->size() == 1 && block->front().text.empty()) {
      block = blocks.erase(block);
    } else {
      ++block;
    }
  }
  // Then the first line's last rows, its last kept row marked as cut.
  if (total() > limit && blocks.size() > 1) {
    std::vector<NoticeLine>& first = blocks.front();
    const std::size_t others = total() - first.size();
    const std::size_t keep = limit > others ? limit - others : 0;
    if (keep == 0) {
      blocks.erase(blocks.begin());
    } else if (keep < first.size()) {
      first.resize(keep);
      std::u16string& last = first.back().text;
      const std::size_t full = kMargin.size() + room;
      if (last.size() >= full) last.resize(full - 1);
      last += u'\u2026';
    }
  }
  std::vector<NoticeLine> rows;
  for (auto& block : blocks)
    for (NoticeLine& row : block) rows.push_back(std::move(row));
  // A window too short even for the hint keeps its last rows.
  if (rows.size() > limit) rows.erase(rows.begin(), rows.end() - static_cast<std::ptrdiff_t>(limit));
  return rows;
}

Vorlane::KeyInfo ShowWaitingNotice(const std::vector<NoticeLine>& lines) {
  // The first row below what stands on the cursor's row: that row itself
  // when the cursor is at its start, as after a line ended there.
  const auto belowCursor = [] {
    const Vorlane::CursorPosition cursor = Vorlane::CurrentConsole().GetCursorPosition();
    return cursor.Left == 0 ? cursor.Top : cursor.Top + 1;
  };
  std::int32_t anchor = belowCursor();
  bool drawn = false;
  PopupDetail::PopupLayer layer;
  const auto draw = [&lines, &anchor, &drawn, &belowCursor] {
    // At a new size the screen and the popups on it were drawn anew just
    // before, and the cursor stands where they leave it, as at the start.
    if (drawn && ScreenOnShow() != nullptr) anchor = belowCursor();
    drawn = true;
    Vorlane::Console& current = Vorlane::CurrentConsole();
    const std::int32_t width = SafeRowWidth();
    const std::int32_t height = SafeWindowHeight();
    const std::int32_t windowTop = SafeWindowTop();
    const std::vector<NoticeLine> rows = NoticeRows(lines, width, height);
    const auto count = static_cast<std::int32_t>(rows.size());
    std::int32_t top = std::max(windowTop, std::min(anchor, windowTop + height - count));
    try {
      top = std::max(0, std::min(top, current.BufferHeight() - count));
    } catch (const Vorlane::ConsoleError&) {
    }
    // Whole rows to the window's edge: nothing beneath shows beside them,
    // and the cursor never passes the edge (a row as wide as the window
    // stays on its row).
    for (std::int32_t i = 0; i < count; ++i) {
      const NoticeLine& row = rows[static_cast<std::size_t>(i)];
      std::u16string cells = row.text.substr(0, static_cast<std::size_t>(width));
      cells.resize(static_cast<std::size_t>(width), u' ');
      current.SetCursorPosition(0, top + i);
      current.SetForegroundColor(row.colour);
      current.Write(cells);
    }
    current.ResetColor();
    // The cursor waits below the notice, where a line written after it
    // would start, or after the hint when that row lies outside the window.
    if (top + count < windowTop + height) {
      current.SetCursorPosition(0, top + count);
    } else if (count > 0) {
      const auto end = static_cast<std::int32_t>(rows.back().text.size());
      current.SetCursorPosition(std::min(end, width - 1), top + count - 1);
    }
  };
  draw();
  return layer.ReadKey(draw);
}

}  // namespace Program::StatusDetail
