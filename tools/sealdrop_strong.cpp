// sealdrop-strong: the strong container on files, through the incremental
// reader and writer, for the interoperability tests and the fuzz corpus.
// A tool for tests; not part of the app.
//
//   sealdrop-strong encrypt IN OUT PASSWORD NAME [MEMORY_KIB PASSES LANES]
//   sealdrop-strong decrypt IN OUT PASSWORD      (prints the stored name)
//
// Exit status: 0 done; 1 refused (message on stderr); 2 usage or I/O;
// 3 not a strong container; 4 refused before the header authenticated.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "utils/catalog.hpp"
#include "utils/strong_container.hpp"

using namespace sealdrop;
using namespace sealdrop::strong;

namespace {

constexpr std::size_t kPiece = 1 << 20;

int fail(const std::string& message, int status) {
  std::cerr << message << '\n';
  return status;
}

int fail(const Fault& fault, int status) {
  return fail(text(fault), status);
}

// Reads up to `size` bytes; fewer only at the end of the file.
Bytes read_some(std::ifstream& in, std::size_t size) {
  Bytes piece(size);
  in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(size));
  piece.resize(static_cast<std::size_t>(in.gcount()));
  return piece;
}

bool write_all(std::ofstream& out, const Bytes& bytes) {
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

std::uint32_t number(const char* text) {
  return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

int encrypt(const std::vector<std::string>& args) {
  std::ifstream in(args[0], std::ios::binary | std::ios::ate);
  if (!in) return fail("cannot open " + args[0], 2);
  const auto size = static_cast<std::uint64_t>(in.tellg());
  in.seekg(0);
  KdfParams kdf = kDefaultKdf;
  if (args.size() == 7)
    kdf = {number(args[4].c_str()), number(args[5].c_str()), number(args[6].c_str())};
  auto encryptor = StrongEncryptor::create(args[2], args[3], size, kdf);
  if (!encryptor) return fail(encryptor.error(), 1);
  std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
  if (!out) return fail("cannot create " + args[1], 2);
  Bytes sealed;
  for (;;) {
    const Bytes piece = read_some(in, kPiece);
    sealed.clear();
    if (piece.empty()) {
      if (auto done = encryptor->finish(sealed); !done) return fail(done.error(), 1);
      return write_all(out, sealed) ? 0 : fail("cannot write " + args[1], 2);
    }
    if (auto done = encryptor->update(piece, sealed); !done) return fail(done.error(), 1);
    if (!write_all(out, sealed)) return fail("cannot write " + args[1], 2);
  }
}

int decrypt(const std::vector<std::string>& args) {
  std::ifstream in(args[0], std::ios::binary);
  if (!in) return fail("cannot open " + args[0], 2);
  const Bytes head = read_some(in, kMaxHeaderSize);
  auto opened = open_strong_container(head, args[2]);
  if (!opened) {
    switch (opened.error().verdict) {
      case Verdict::kNotThisFormat: return fail("not a strong container", 3);
      case Verdict::kUnauthenticated: return fail(opened.error().fault, 4);
      case Verdict::kRejected: return fail(opened.error().fault, 1);
    }
  }
  std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
  if (!out) return fail("cannot create " + args[1], 2);
  Bytes plain;
  auto read = opened->chunks.update(ByteView(head).subspan(opened->header_size), plain);
  while (read) {
    if (!write_all(out, plain)) return fail("cannot write " + args[1], 2);
    const Bytes piece = read_some(in, kPiece);
    if (piece.empty()) break;
    plain.clear();
    read = opened->chunks.update(piece, plain);
  }
  if (read) read = opened->chunks.finish();
  if (!read) return fail(read.error(), 1);
  std::cout << opened->name << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  const std::string verb = argc >= 2 ? argv[1] : "";
  if (verb == "encrypt" && (args.size() == 4 || args.size() == 7)) return encrypt(args);
  if (verb == "decrypt" && args.size() == 3) return decrypt(args);
  return fail(
      "usage: sealdrop-strong encrypt IN OUT PASSWORD NAME [MEMORY_KIB PASSES LANES]\n"
      "       sealdrop-strong decrypt IN OUT PASSWORD",
      2);
}
