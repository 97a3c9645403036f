#pragma once

#include <memory>

struct zip;

namespace qm {

struct DiscardZip {
  void operator()(zip* archive) const;
};

/// Owns an open libzip archive, and drops it without writing anything.
using ZipHandle = std::unique_ptr<zip, DiscardZip>;

}  // namespace qm
