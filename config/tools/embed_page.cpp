// Turns the page's built files into the embedded asset table: one Brotli
// stream per file, and the SHA-256 policy hash of every script.
//   tallowick_embed_page <dist folder> <output .cpp> <function name>
#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One built file: its path below the dist folder, written with a leading slash and forward
// slashes, and its raw bytes.
struct File {
  std::string path;  // "/assets/index-x.js"
  std::vector<unsigned char> bytes;
};

// "/index.html" first, then stylesheets, then scripts, then the rest.
int rank(const std::string& path) {
  // In main's sort, ties within a rank are broken by the path, so "/assets/a.css" ranks 1 and
  // comes before every script.
  if (path == "/index.html") return 0;
  if (path.ends_with(".css")) return 1;
  if (path.ends_with(".js")) return 2;
  return 3;
}

// A file that cannot be opened reads as empty; main relies on this when the output does not exist
// yet.
std::vector<unsigned char> read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> compress(const std::vector<unsigned char>& bytes) {
  // Sized to Brotli's worst-case bound plus a margin. size goes in as the capacity and comes back
  // as the number of bytes written.
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), bytes.data(), &size, out.data())) {
    // An empty result marks failure; main tells it apart from an empty input by checking the
    // source size.
    return {};
  }
  out.resize(size);
  return out;
}

std::string policy_hash(const std::vector<unsigned char>& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(bytes.data(), bytes.size(), digest);
  // Base64 of 32 bytes takes 44 characters; the extra byte holds the terminating NUL that
  // EVP_EncodeBlock writes.
  unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  // Hashes the uncompressed bytes and wraps the result as a CSP hash source, 'sha256-' plus the
  // base64 text.
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64)) + "'";
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Escapes only quotes and backslashes before writing the text into a C++ string literal.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <dist folder> <output .cpp> <function name>\n", argv[0]);
    return 2;
  }
  const fs::path dist = argv[1];
  std::vector<File> files;
  std::error_code ec;
  // The error_code overloads end the walk at the first error instead of throwing; ec is tested
  // before each step.
  for (fs::recursive_directory_iterator it(dist, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    files.push_back({"/" + fs::relative(it->path(), dist).generic_string(), read(it->path())});
  }
  if (ec) {
    std::fprintf(stderr, "cannot read %s: %s\n", dist.c_str(), ec.message().c_str());
    return 1;
  }
  if (std::ranges::none_of(files, [](const File& f) { return f.path == "/index.html"; })) {
    std::fprintf(stderr, "%s has no index.html: build the page first: npm run build in ui/\n",
                 dist.c_str());
    return 1;
  }
  // Orders by rank and then by path, so the table comes out in the same order on every run.
  std::ranges::sort(files, [](const File& a, const File& b) {
    return std::pair(rank(a.path), a.path) < std::pair(rank(b.path), b.path);
  });

  std::ostringstream out;
  out << "// Generated from " << dist.generic_string() << " by tallowick_embed_page.\n"
      << "#include \"config/asset_table.h\"\n\nnamespace {\n\n";
  std::vector<std::string> hashes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto stored = compress(files[i].bytes);
    if (stored.empty() && !files[i].bytes.empty()) {
      std::fprintf(stderr, "cannot compress %s\n", files[i].path.c_str());
      return 1;
    }
    out << "constexpr std::uint8_t kFile" << i << "[] = {";
    for (std::size_t j = 0; j < stored.size(); ++j) {
      // Twenty-four values per line in the generated array.
      out << (j % 24 == 0 ? "\n" : "") << unsigned{stored[j]} << ',';
    }
    // An empty stream still gets one element, since a C++ array cannot be empty; kSize stays 0, so
    // that element is never read.
    if (stored.empty()) out << '0';
    out << "};\nconstexpr std::size_t kSize" << i << " = " << stored.size() << ";\n\n";
    // Script hashes follow the sorted file order.
    if (files[i].path.ends_with(".js")) hashes.push_back(policy_hash(files[i].bytes));
  }
  out << "constexpr tallowick::shell::AssetEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    out << "    {" << quoted(files[i].path) << ", {kFile" << i << ", kSize" << i << "}},\n";
  }
  out << "};\n\n";
  out << "constexpr tallowick::shell::PolicyHash kScriptHashes[] = {\n";
  for (const auto& h : hashes) {
    out << "    {tallowick::shell::PolicyKind::script, " << quoted(h) << "},\n";
  }
  // For the same reason, a placeholder element; it stays out of view because the span length
  // written below is 0.
  if (hashes.empty()) out << "    {tallowick::shell::PolicyKind::script, {}},\n";
  out << "};\n\n}  // namespace\n\nnamespace tallowick::config {\n\n"
      << "AssetTable " << argv[3] << "() {\n"
      << "  return AssetTable{kEntries, std::span(kScriptHashes, " << hashes.size() << "), {}};\n"
      << "}\n\n}  // namespace tallowick::config\n";

  const std::string text = out.str();
  const fs::path target = argv[2];
  // An unchanged output is not rewritten, so its modification time stays as it was.
  if (read(target) == std::vector<unsigned char>(text.begin(), text.end())) return 0;
  std::ofstream(target, std::ios::binary) << text;
  return 0;
}
