#pragma once
// `quill-pack serve DIR`: the files of a folder over HTTP on the loopback address, to try
// a hot update without setting up a web server ("GET /Android/md5files.txt"). One request
// a connection, GET and HEAD only; paths that climb out of the folder are refused. Runs
// until SIGINT or SIGTERM.

#include <cstdint>
#include <filesystem>
#include <ostream>

namespace quill::pack {

// Serves `root` on 127.0.0.1:port (0: a free port), printing "serving ROOT at
// http://127.0.0.1:PORT/" to `out` first; returns the exit status.
int ServeFolder(const std::filesystem::path& root, std::uint16_t port, std::ostream& out);

}  // namespace quill::pack
