#pragma once

#include <string>

#include "base/text.h"
#include "base/words.h"
#include "engine/args.h"

namespace qm {

/// As much of a word as an error quotes.
inline std::string_view word_excerpt(std::string_view word) { return first_chars(word, 20); }

/// The case whose word the argument `mode` is, exactly.
template <HasWords Mode>
EngineResult<Mode> mode_or(const Args& args, Mode fallback) {
  const std::string word = QM_TRY(args.text_or("mode", word_of(fallback)));
  if (const auto mode = parse_word<Mode>(word)) return *mode;
  return args.invalid("unknown `mode` {}", word_excerpt(word));
}

}  // namespace qm
