// The start of a fuzz target built without the fuzzer, for the tests: it runs the target once on each input, as the
// fuzzer runs its corpus before it makes inputs of its own, and so it builds with any compiler. Each argument is a
// file, or a folder whose files are taken in by the order of their paths; the empty input comes first, as it does in
// the fuzzer. An input that fails ends the program the way it ends the fuzzer, by a crash or a sanitizer's report,
// and the input last named on the standard error is the one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// A target may set itself up once from the command line; few do.
extern "C" [[gnu::weak]] int LLVMFuzzerInitialize(int* count, char*** words);

namespace {

namespace fs = std::filesystem;

/// Runs the target on the bytes of a copy as long as they are, so that a read past the end is a sanitizer's finding.
void run(const std::vector<char>& bytes) {
  const auto copy = std::make_unique_for_overwrite<std::uint8_t[]>(bytes.size());
  std::ranges::copy(bytes, copy.get());
  LLVMFuzzerTestOneInput(copy.get(), bytes.size());
}

/// The files of `path`: itself, or those anywhere in the folder that it is, in order.
std::vector<fs::path> files_of(const fs::path& path, std::error_code& error) {
  if (!fs::is_directory(path, error)) return {path};
  std::vector<fs::path> files;
  for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) files.push_back(it->path());
  }
  std::ranges::sort(files);
  return files;
}

}  // namespace

int main(int count, char** words) {
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&count, &words);
  run({});
  std::size_t inputs = 1;
  for (int i = 1; i < count; ++i) {
    std::error_code error;
    const std::vector<fs::path> files = files_of(words[i], error);
    if (error) {
      std::fprintf(stderr, "%s: %s\n", words[i], error.message().c_str());
      return 1;
    }
    for (const fs::path& file : files) {
      std::fprintf(stderr, "Running %s\n", file.c_str());
      std::ifstream stream(file, std::ios::binary);
      if (!stream) {
        std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
        return 1;
      }
      run({std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()});
      ++inputs;
    }
  }
  std::fprintf(stderr, "Ran %zu inputs\n", inputs);
  return 0;
}
