// quill-pack: the developer's packing tool.
//   quill-pack bundles <src> <out> [manifest name]   resource bundles and their manifest
//                                                     (src/engine/BUNDLES.md)
//   quill-pack update <src> <out> --version V [--gbk] [--sign KEY]
//                                                     an update-server tree: md5files.txt
//                                                     and one archive per file
//   quill-pack respack <src> <Res.zip> --version V [--gbk]
//                                                     the package's resource pack
//   quill-pack unzip <archive> <folder> [--durability journal|batch|fs|file|none]
//                    [--journal DIR] [--replace unlink|exchange]
//                                                     unpacks as the utility library does
//                                                     (benches; --replace exchange as the hot
//                                                     update does); the journal is
//                                                     <folder>/.unpack-journal
//   quill-pack serve <folder> [--port N]             the folder over HTTP on 127.0.0.1 (a
//                                                     try-out update server)
//   quill-pack keygen <private key file>             an Ed25519 key pair for signed
//                                                     updates; prints the public key
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "StaticServer.h"
#include "UpdatePacker.h"
#include "base/UnpackJournal.h"
#include "base/ZipExtractor.h"
#include "engine/assets/BundlePacker.h"

namespace {

// Printed to stderr wherever the arguments do not fit, together with exit status 2.
constexpr const char* kUsage =
    "usage: quill-pack bundles <source folder> <output folder> [manifest name]\n"
    "       quill-pack update <source folder> <output folder> --version V [--gbk] [--sign KEY]\n"
    "       quill-pack respack <source folder> <Res.zip> --version V [--gbk]\n"
    "       quill-pack unzip <archive> <folder> [--durability journal|batch|fs|file|none]\n"
    "                 [--journal DIR] [--replace unlink|exchange]\n"
    "       quill-pack serve <folder> [--port N]\n"
    "       quill-pack keygen <private key file>\n"
    "  update: --version is the app version the tree brings (a decimal number such as 1.05,\n"
    "  compared with app.version of the client's settings as a number); the client fetches\n"
    "  UpdateUrl .. \"Android/md5files.txt\", so name the output folder Android and serve the\n"
    "  folder above it.\n";

int Bundles(const std::vector<std::string>& args) {
  if (args.size() < 2 || args.size() > 3) {
    std::cerr << kUsage;
    return 2;
  }
  // A failure in Pack travels as an exception to main. Warnings, by contrast, are only printed and
  // leave the exit status at 0.
  auto result = quill::engine::BundlePacker::Pack(args[0], args[1],
                                                  args.size() == 3 ? args[2] : "StreamingAssets");
  for (const std::string& w : result.warnings) std::cerr << "quill-pack: warning: " << w << "\n";
  std::cout << "quill-pack: " << result.bundles.size() << " bundles and the manifest in " << args[1]
            << "\n";
  return 0;
}

// Serves both "update" and "respack", which differ in the builder called, in --sign and in the
// closing hint. Options and the two paths may come in any order, since whatever does not start
// with "--" is collected as a place.
int Pack(const std::string& command, const std::vector<std::string>& args) {
  std::vector<std::string> places;
  quill::pack::PackOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--gbk") {
      options.gbkNames = true;
    } else if (args[i] == "--version" && i + 1 < args.size()) {
      // The value is the next argument, whatever it looks like, and ++i keeps it from being read
      // again as a place. With nothing after it, "--version" falls through to the unknown-option
      // branch. A missing version is not noticed here: the builder throws for it, which ends in
      // status 1 rather than 2.
      options.version = args[++i];
    } else if (args[i] == "--sign" && i + 1 < args.size() && command == "update") {
      // Accepted for "update" only, because BuildResourcePack writes no signature; under "respack"
      // the option is reported as unknown.
      options.signKeyFile = args[++i];
    } else if (args[i].starts_with("--")) {
      std::cerr << "quill-pack: unknown option " << args[i] << "\n" << kUsage;
      return 2;
    } else {
      places.push_back(args[i]);
    }
  }
  if (places.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const quill::pack::PackResult result =
      command == "update" ? quill::pack::BuildUpdateTree(places[0], places[1], options)
                          : quill::pack::BuildResourcePack(places[0], places[1], options);
  for (const std::string& w : result.warnings) std::cerr << "quill-pack: warning: " << w << "\n";
  std::cout << "quill-pack: " << result.files << " files in " << places[1] << "\n";
  if (command == "update") {
    const std::filesystem::path out = std::filesystem::absolute(places[1]).lexically_normal();
    // A trailing slash leaves an empty last element: "/srv/up/Android/" has no filename, so its
    // parent "/srv/up/Android" is the folder meant. Without this step the comparison with
    // "Android" would fail for such a path.
    const std::filesystem::path folder = out.filename().empty() ? out.parent_path() : out;
    // For "/srv/up/Android" the folder to serve is "/srv/up", because the client adds "Android/"
    // itself. For an output such as "/srv/up" the other branch suggests "/srv/Android" instead.
    if (folder.filename() == "Android")
      std::cout << "quill-pack: serve " << folder.parent_path().string()
                << " and point UpdateUrl at it: the client fetches UpdateUrl .. "
                   "\"Android/md5files.txt\" (quill-pack serve "
                << folder.parent_path().string() << " for a try-out)\n";
    else
      std::cout << "quill-pack: the client fetches UpdateUrl .. \"Android/md5files.txt\": "
                   "serve a folder that holds this tree as Android/ (or name the output "
                << (folder.parent_path() / "Android").string() << ")\n";
  }
  return 0;
}

// Takes one folder and an optional port. Without --port the value stays 0, which lets the system
// choose a free one; ServeFolder prints the number it got.
int Serve(const std::vector<std::string>& args) {
  std::uint16_t port = 0;
  std::string folder;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--port" && i + 1 < args.size()) {
      // Text that does not start with a number makes stoi throw, which main reports with status 1.
      const int number = std::stoi(args[++i]);
      // The range is tested on the int, before narrowing: 65536 cast to 16 bits would become 0 and
      // quietly mean "any free port".
      if (number < 0 || number > 65535) {
        std::cerr << "quill-pack: --port is 0 to 65535\n";
        return 2;
      }
      port = static_cast<std::uint16_t>(number);
    } else if (folder.empty() && !args[i].starts_with("--")) {
      // Only the first place is taken. A second one, an unknown option or a "--port" without a
      // value ends in the usage text.
      folder = args[i];
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (folder.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  // Blocks until a stop signal arrives; its return value becomes the exit status.
  return quill::pack::ServeFolder(folder, port, std::cout);
}

// The default journal is "<folder>/.unpack-journal": a run after a power cut first removes
// what an earlier run left damaged (and says so), then unpacks without waiting for the disk.
int Unzip(const std::vector<std::string>& args) {
  quill::base::ZipExtractOptions options;
  // Set before parsing, so that --replace can still override it.
  options.replace = quill::base::ZipReplace::UnlinkFirst;  // as the utility library unpacks
  std::vector<std::string> places;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // An option given as the last argument has no value and drops through to the unknown-option
    // branch, so args[++i] stays within the list.
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--durability" && hasValue) {
      const std::string& how = args[++i];
      if (how == "journal") {
        options.durability = quill::base::ZipDurability::Journal;
      } else if (how == "batch") {
        options.durability = quill::base::ZipDurability::SyncBatch;
      } else if (how == "file") {
        options.durability = quill::base::ZipDurability::SyncEachFile;
      } else if (how == "none") {
        options.durability = quill::base::ZipDurability::None;
      } else if (how == "fs") {
        options.durability = quill::base::ZipDurability::SyncFileSystem;
      } else {
        std::cerr << "quill-pack: --durability takes journal, batch, fs, file or none\n";
        return 2;
      }
    } else if (args[i] == "--journal" && hasValue) {
      options.journalFolder = args[++i];
    } else if (args[i] == "--replace" && hasValue) {
      const std::string& how = args[++i];
      // Both words are checked first, so the choice below can treat anything but "unlink" as
      // "exchange".
      if (how != "exchange" && how != "unlink") {
        std::cerr << "quill-pack: --replace takes unlink or exchange\n";
        return 2;
      }
      options.replace = how == "unlink" ? quill::base::ZipReplace::UnlinkFirst
                                        : quill::base::ZipReplace::Exchange;
    } else if (args[i].starts_with("--")) {
      std::cerr << "quill-pack: unknown option " << args[i] << "\n" << kUsage;
      return 2;
    } else {
      places.push_back(args[i]);
    }
  }
  if (places.size() != 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string& folder = places[1];
  std::filesystem::create_directories(folder);
  // Filled in after parsing because it depends on the target folder, which may come after the
  // options. A run that used --journal has to be followed by one naming the same folder, or
  // Recover looks for its records elsewhere.
  if (options.journalFolder.empty()) options.journalFolder = folder + "/.unpack-journal";
  options.journalRoot = folder;
  // Opened and recovered whatever --durability says, so a run with "none" still deals with what an
  // earlier run recorded.
  quill::base::UnpackJournal journal(options.journalFolder, folder);
  const auto recovered = journal.Recover();
  for (const auto& record : recovered)
    for (const std::string& path : record.removed)
      std::cerr << "quill-pack: " << path << " was not whole after a power cut; removed\n";
  // Comes after the removals have been printed from these records and before the new extraction
  // starts.
  journal.Discard(recovered);
  auto reader = quill::base::ZipReader::FromFile(places[0]);
  const quill::base::ZipExtractResult result =
      quill::base::ZipExtractor(options).ExtractAll(*reader, folder);
  for (const std::string& e : result.errors) std::cerr << "quill-pack: " << e << "\n";
  // Errors on entries are collected and printed above, so several can be reported in one run; they
  // turn the status into 1.
  return result.ok() ? 0 : 1;
}

}  // namespace

// Picks the command by its first word and passes on the rest. A command's return value is the exit
// status, and an exception from any of them becomes one line on stderr and status 1.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << kUsage;
    return 2;
  }
  const std::string command = argv[1];
  // Relies on the argc check above: with argc 2 both iterators are equal and the list is empty,
  // while a smaller argc would make the range invalid.
  const std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (command == "bundles") return Bundles(args);
    if (command == "update" || command == "respack") return Pack(command, args);
    if (command == "unzip") return Unzip(args);
    if (command == "serve") return Serve(args);
    // With any other number of arguments "keygen" matches nothing and ends in the usage text,
    // before a key file is touched.
    if (command == "keygen" && args.size() == 1) {
      std::cout << quill::pack::GenerateKey(args[0]) << "\n";
      return 0;
    }
    std::cerr << kUsage;
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "quill-pack: " << e.what() << "\n";
    return 1;
  }
}
