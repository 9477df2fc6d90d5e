#!/usr/bin/env bash
# Renders the committed screen pairs of the text-recognition tests: real xterm windows under
# openbox on a private 1920x1080 Xvfb, light and dark. Each screen shows a source file on the
# left and notes on the right; the screens after it change one line of the notes, rewrite a
# paragraph or the lower half of them, rewrite a function of the source, scroll the source,
# or bring another window to the front.
# Run by hand only (needs xvfb, openbox, xterm, xdotool and fonts-dejavu-core, all installed
# for the X11 tests); tests read the committed PNG files.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
out=$PWD/screens
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/source" <<'EOF'
#include "ledger/ledger.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ledger {
namespace {

// Amounts are kept in cents so that sums never drift.
std::int64_t cents(double amount) { return static_cast<std::int64_t>(std::llround(amount * 100)); }

}  // namespace

Ledger::Ledger(std::string owner) : owner_(std::move(owner)) {}

void Ledger::add(const Entry& entry) {
    if (entry.account.empty()) throw std::invalid_argument("an entry needs an account");
    if (!std::isfinite(entry.amount)) throw std::invalid_argument("amount is not a number");
    entries_.push_back(entry);
    balances_[entry.account] += cents(entry.amount);
}

std::int64_t Ledger::balance(const std::string& account) const {
    const auto found = balances_.find(account);
    return found == balances_.end() ? 0 : found->second;
}

std::vector<Entry> Ledger::between(double from, double to) const {
    std::vector<Entry> result;
    std::copy_if(entries_.begin(), entries_.end(), std::back_inserter(result),
                 [&](const Entry& entry) { return entry.time >= from && entry.time < to; });
    std::stable_sort(result.begin(), result.end(),
                     [](const Entry& a, const Entry& b) { return a.time < b.time; });
    return result;
}

// Closing a month moves every balance into the next one and clears the entries.
Month Ledger::close(int year, int month) {
    Month closed{year, month, {}};
    for (const auto& [account, amount] : balances_) {
        closed.balances.push_back({account, amount});
    }
    std::sort(closed.balances.begin(), closed.balances.end(),
              [](const auto& a, const auto& b) { return a.account < b.account; });
    entries_.clear();
    return closed;
}

std::string Ledger::summary() const {
    std::string text = owner_ + ": " + std::to_string(entries_.size()) + " entries";
    for (const auto& [account, amount] : balances_) {
        text += "\n  " + account + " " + std::to_string(amount / 100) + "." +
                std::to_string(std::abs(amount % 100) / 10) + std::to_string(std::abs(amount % 10));
    }
    return text;
}

bool Ledger::empty() const { return entries_.empty(); }

std::size_t Ledger::size() const { return entries_.size(); }

}  // namespace ledger
EOF

cat >"$work/notes" <<'EOF'
Planning notes, Thursday

The release moves to the second week of March. Marta wants the import of old
ledgers finished first, because the finance team cannot close February without
it. Jonas thinks two more days are enough for the importer if the currency
conversion stays as it is.

Open questions from the review:
- Should closed months be read-only, or can an owner reopen one?
- Who signs off the rounding rules for amounts below one cent?
- Do we keep the summary screen in the first release?

Customer calls this week were mostly about exports. Three customers asked for
a spreadsheet export with one row per entry, and one asked for the monthly
balances as a chart. Nobody mentioned the mobile view, which suggests it can
wait until the summer.

Budget: travel for the workshop in Lyon is approved, the new laptops are not.
Hardware requests go through Priya from now on, with a short reason and the
model. Software licences stay with the team leads.

Next steps:
1. Jonas finishes the importer and writes the migration guide.
2. Marta prepares the February close with the finance team.
3. Priya collects the hardware requests before the end of the month.
4. Everyone reviews the rounding proposal by Tuesday.

The next planning meeting is on Thursday at ten, in the small room on the
third floor. Bring the numbers for the first quarter.
EOF

# The first 52 lines fill the window (the last line feed takes the 53rd); scrolled down by
# six lines.
sed -n 7,58p "$work/source" >"$work/source-scrolled"
sed -i 52q "$work/source"
# One line of the notes changed.
sed 's/Bring the numbers for the first quarter./Bring the invoices of January and the numbers for the quarter./' \
  "$work/notes" >"$work/notes-line"
# A paragraph rewritten.
python3 - "$work/notes" "$work/notes-paragraph" <<'PY'
import sys
text = open(sys.argv[1]).read()
old = text[text.index("Customer calls"):text.index("\n\nBudget")]
new = """Support tickets doubled after the last update. Most of them come from owners who
import bank statements in the old format: the date column is read as text and
every entry lands on the first of January. A fix is ready for review, and the
support team will write to everyone who reported it once it ships."""
open(sys.argv[2], "w").write(text.replace(old, new))
PY
# A function of the source rewritten.
python3 - "$work/source" "$work/source-function" <<'PY'
import sys
text = open(sys.argv[1]).read()
start = text.index("std::vector<Entry> Ledger::between")
end = text.index("// Closing a month")
new = """std::vector<Entry> Ledger::between(double from, double to) const {
    if (!(from < to)) return {};
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), from,
                                        [](const Entry& entry, double time) { return entry.time < time; });
    const auto last = std::lower_bound(first, entries_.end(), to,
                                       [](const Entry& entry, double time) { return entry.time < time; });
    return {first, last};
}

"""
open(sys.argv[2], "w").write(text[:start] + new + text[end:])
PY
# The lower half of the notes replaced by a longer text.
python3 - "$work/notes" "$work/notes-page" <<'PY'
import sys
text = open(sys.argv[1]).read()
new = """Retrospective of the February close

What went well: the importer read every statement of the last two years, the
balances matched the bank to the cent, and the finance team closed the month a
day earlier than in January. The new summary screen helped them find the three
accounts that were still open.

What did not: the export to the old spreadsheet lost the notes of every entry
with a comma in it, and two people edited the rounding rules at the same time.
We agreed that rules change only through a review from now on.

Actions:
- Jonas adds quoting to the spreadsheet export and a test with commas.
- Marta writes down who may change the rounding rules.
- Priya asks the bank whether statements can come in the new format.
- The next close starts on the second working day of April.
"""
open(sys.argv[2], "w").write(text[:text.index("Budget")] + new)
PY
cat >"$work/listing" <<'EOF'
total 2384
drwxr-xr-x  7 marta staff    4096 Mar  3 09:12 .
drwxr-xr-x 24 marta staff    4096 Feb 27 17:40 ..
-rw-r--r--  1 marta staff    1893 Mar  2 16:05 CHANGELOG.md
-rw-r--r--  1 marta staff   11357 Jan 14 10:22 LICENSE
-rw-r--r--  1 marta staff    4210 Mar  3 09:12 README.md
drwxr-xr-x  3 marta staff    4096 Feb 20 11:31 docs
-rw-r--r--  1 marta staff  812544 Mar  1 18:47 february-close.xlsx
-rw-r--r--  1 marta staff  655360 Feb  1 09:03 january-close.xlsx
drwxr-xr-x  2 marta staff    4096 Mar  2 15:58 importer
-rw-r--r--  1 marta staff    2762 Feb 28 14:10 rounding-proposal.txt
drwxr-xr-x  5 marta staff    4096 Mar  3 08:55 src
drwxr-xr-x  4 marta staff    4096 Feb 25 12:16 tests
-rw-r--r--  1 marta staff  917504 Mar  2 11:20 workshop-lyon.pdf

marta@ledger:~/projects/ledger$ git log --oneline -8
4f2c9e1 Importer: read the date column of old statements as a date
a81d7b3 Close: balances move into the next month in account order
9c0e5f2 Summary: amounts below one euro keep their leading zero
77d1a40 Export: one row per entry, with the account and the note
e3b8c16 Rounding: half a cent rounds away from zero, as finance asked
2d94f07 Docs: the migration guide for ledgers of the old format
b56a0c9 Tests: a month with no entries closes with its balances
0f13e8d Ledger: entries between two times, oldest first
marta@ledger:~/projects/ledger$
EOF

# render <theme> <name> <left file> <right file> [front file]
render() {
  local theme=$1 name=$2 left=$3 right=$4 front=${5:-}
  local colours=(-bg white -fg black)
  [ "$theme" = dark ] && colours=(-bg '#1d1f21' -fg '#c5c8c6')
  local fb=$work/fb
  mkdir -p "$fb"
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -fbdir "$fb" -nolisten tcp 3>"$work/display" 2>/dev/null &
  local xvfb=$!
  read -r number <"$work/display"
  rm "$work/display"
  export DISPLAY=:$number
  openbox --sm-disable >/dev/null 2>&1 &
  local wm=$!
  sleep 1
  local pids=()
  show() {  # show <file> <title> <geometry>
    xterm "${colours[@]}" -fa 'DejaVu Sans Mono' -fs 11 -b 6 -class "$2" -T "$2" -geometry "$3" \
      -e sh -c "printf '\033[?25l'; cat '$1'; exec sleep 600" &
    pids+=($!)
    xdotool search --sync --class "$2" >/dev/null
  }
  show "$left" source 103x53+0+0
  show "$right" notes 103x53+960+0
  [ -n "$front" ] && show "$front" listing 150x40+260+150
  xdotool mousemove 1919 1079
  sleep 2
  python3 - "$fb/Xvfb_screen0" "$out/$theme-$name.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
f = struct.unpack(">25I", data[:100])
header, width, height, bits, line, colours = f[0], f[4], f[5], f[11], f[12], f[19]
assert bits == 32
start = header + colours * 12
rows = []
for y in range(height):
    row = data[start + y * line: start + y * line + width * 4]
    rgb = bytearray(width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
    rows.append(b"\0" + bytes(rgb))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
  kill "${pids[@]}" "$wm" "$xvfb"
  wait "${pids[@]}" "$wm" "$xvfb" 2>/dev/null || true
}

for theme in light dark; do
  render "$theme" before "$work/source" "$work/notes"
  render "$theme" line "$work/source" "$work/notes-line"
  render "$theme" paragraph "$work/source" "$work/notes-paragraph"
  render "$theme" scroll "$work/source-scrolled" "$work/notes"
  render "$theme" function "$work/source-function" "$work/notes"
  render "$theme" page "$work/source" "$work/notes-page"
  render "$theme" switch "$work/source" "$work/notes" "$work/listing"
done
