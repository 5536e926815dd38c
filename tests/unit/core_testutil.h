// Helpers of the core unit tests.
#pragma once

#include "test_files.h"

namespace core_test {
using testfiles::scratch;
using testfiles::slurp;
using testfiles::spit;
namespace fs = std::filesystem;
}  // namespace core_test
