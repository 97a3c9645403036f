// A package of 1 GiB over loopback TLS: our download, which hashes as it writes, against curl writing the file alone
// and curl piped through tee and sha256sum, all from the same server in the same run. The folder is in memory, so
// that the flush to the disk, which the peers leave out, costs nothing either.

#include <cstdlib>
#include <filesystem>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "base/tests/fixtures/child_process.h"
#include "net/tests/fixtures/local_https_server.h"
#include "ui/update/package_download.h"
#include "ui/update/sha256.h"

namespace qm::ui::update {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kPackageBytes = std::uint64_t{1} << 30;

struct Setting {
  Setting() {
    server.route("/package", {{"size", kPackageBytes}});
    Sha256 hash;
    const std::string piece(1 << 20, 'x');
    for (std::uint64_t i = 0; i < kPackageBytes >> 20; ++i) hash.update(bytes_of(piece));
    package = {.platform = "linux",
               .arch = "x86_64",
               .kind = "appimage",
               .file = "package.bin",
               .url = server.https_base() + "/package",
               .sha256 = hash.finish_hex(),
               .size = kPackageBytes};
    std::string pattern = "/dev/shm/quillmere-bench-XXXXXX";
    folder = ::mkdtemp(pattern.data());
  }
  ~Setting() { fs::remove_all(folder); }

  LocalHttpsServer server;
  ScopedVariable trust{"SSL_CERT_FILE", server.ca_file()};
  Download package;
  fs::path folder;
};

Setting& setting() {
  static Setting shared;
  return shared;
}

long peak_rss_kib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_DownloadAndVerify(benchmark::State& state) {
  Setting& s = setting();
  const long before = peak_rss_kib();
  for (auto _ : state) {
    DownloadProgress progress;
    const auto path = download_update_package(s.package, {.folder = s.folder}, "0.1.2", progress);
    if (!path) state.SkipWithError(path.error().text().c_str());
    fs::remove(s.folder / s.package.file);
  }
  state.counters["peak_rss_growth_MiB"] = static_cast<double>(peak_rss_kib() - before) / 1024;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}

void run_peer(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    ChildProcess peer({"/bin/sh", "-c", command});
    if (peer.wait() != 0) state.SkipWithError(peer.errors().c_str());
    fs::remove(setting().folder / "peer.bin");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageBytes));
}

void BM_CurlToFile(benchmark::State& state) {
  const Setting& s = setting();
  run_peer(state, fmt::format("curl -s --cacert '{}' -o '{}/peer.bin' '{}'", s.server.ca_file(), s.folder.string(),
                              s.package.url));
}

void BM_CurlTeeSha256sum(benchmark::State& state) {
  const Setting& s = setting();
  run_peer(state, fmt::format("curl -s --cacert '{}' '{}' | tee '{}/peer.bin' | sha256sum >/dev/null",
                              s.server.ca_file(), s.package.url, s.folder.string()));
}

// The hash alone, over 64 MiB in the download's pieces of 64 KiB: the processor's SHA instructions against libsodium.
void BM_Sha256(benchmark::State& state) {
  const std::string piece(std::size_t{1} << 16, 'x');
  constexpr std::size_t kPieces = 1024;
  Sha256 hash(state.range(0) == 0 ? Sha256::Routine::Fastest : Sha256::Routine::Portable);
  for (auto _ : state) {
    for (std::size_t i = 0; i < kPieces; ++i) hash.update(bytes_of(piece));
    benchmark::DoNotOptimize(hash.finish_hex());
  }
  state.SetLabel(state.range(0) == 0 && Sha256::has_sha_instructions() ? "SHA instructions" : "libsodium");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPieces * piece.size()));
}

BENCHMARK(BM_Sha256)->ArgName("portable")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DownloadAndVerify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CurlToFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CurlTeeSha256sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace qm::ui::update
