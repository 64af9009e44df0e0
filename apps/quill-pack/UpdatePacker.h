#pragma once
// Turns a folder tree into what the hot update reads: an update-server tree (the manifest
// "md5files.txt" with a version line, and per file "StreamingAssets/" + its path with the
// extension replaced by ".zip", an archive holding the file under its own name) and the
// package's resource pack "Res.zip" (the whole tree plus its manifest). Entry names are
// stored as UTF-8 and flagged so, or in GBK without the flag, as archivers in a Chinese
// locale write them.

#include <string>
#include <vector>

namespace quill::pack {

struct PackOptions {
  std::string version;      // line 1 of the manifest; a decimal number ("1.05")
  bool gbkNames = false;    // entry names in GBK, not flagged as UTF-8
  std::string signKeyFile;  // a PEM Ed25519 private key: also write "md5files.txt.sig"
};

struct PackResult {
  std::size_t files = 0;
  std::vector<std::string> warnings;
};

// Throws std::runtime_error with a clear message.
PackResult BuildUpdateTree(const std::string& source, const std::string& out,
                           const PackOptions& options);
PackResult BuildResourcePack(const std::string& source, const std::string& zipPath,
                             const PackOptions& options);
// Writes a new private key file (mode 0600) and returns the public key's hex digits.
std::string GenerateKey(const std::string& privateKeyFile);

}  // namespace quill::pack
