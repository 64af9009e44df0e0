/*
 * Suggests a known name for a mistyped one by scoring each candidate with an edit distance and
 * keeping the lowest score under a limit.
 */
#include "engine/runtime/NearestName.h"

#include <algorithm>
#include <cctype>

namespace quill::engine {

namespace {
char Lower(char c) {
  // tolower is undefined for negative values other than EOF, hence the unsigned char step.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}
}  // namespace

std::size_t NameDistance(std::string_view a, std::string_view b) {
  // Optimal string alignment distance over three rows.
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::size_t> before(m + 1), previous(m + 1), current(m + 1);
  // Turning an empty prefix into j letters takes j insertions.
  for (std::size_t j = 0; j <= m; ++j) previous[j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // Two neighbouring letters swapped cost one edit, not two, counted from the row two back.
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
          Lower(a[i - 2]) == Lower(b[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
    }
    // Rotates the rows; the oldest one becomes current and is fully overwritten next round.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[m];
}

std::optional<std::string> NearestName(std::string_view wanted,
                                       const std::vector<std::string>& known) {
  std::optional<std::string> best;
  // One above the largest accepted distance: 9 letters allow 3 edits, 2 letters allow 1.
  std::size_t bestDistance = std::max<std::size_t>(1, wanted.size() / 3) + 1;
  for (const std::string& name : known) {
    if (name == wanted) continue;
    const std::size_t distance = NameDistance(wanted, name);
    if (distance == 0) return name;  // only the case differs
    // Strictly less, so the earliest name wins a tie.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = name;
    }
  }
  return best;
}

}  // namespace quill::engine
