#pragma once
// The hot update's work, apart from the screen that shows it: the local manifest and the
// recovery of unpacks a power cut cut short, the server manifest (and its signature),
// the comparison, the download loop with one request at a time, the unpacking of each
// archive beside its target and the manifest rewritten after each file; on a first run
// (or after the app was replaced by a newer one) the resource pack "Res.zip" is unpacked
// into the data folder before the server is asked.
//
// What a screen does with it is the view's: the status line, the progress slider, the
// count box and the retry box (whose answers come back as StartDownloads and Retry), the
// update address (a script setting), the first-run unpack stepped across frames, and the
// end (the game start). All on the main thread; HTTP completions arrive at the first step
// of a frame.
//
// What it adds to the plain flow, so that nothing installed is ever lost: the local
// manifest is written to a temporary file and renamed; an unpacked file replaces its old
// version only once it is whole (and, with the MD5 check on, only when its MD5 is the one
// on its manifest line); an unreadable archive, an entry that cannot be written, an MD5
// that differs and a request that ended without an answer (a time-out) show the retry box
// and do not count the file as done. With an update public key the server manifest must
// carry a valid Ed25519 signature ("md5files.txt.sig") or nothing is fetched. An update
// archive installs its one listed file and nothing else: any other entry is refused and
// logged. A download is cut off at the length it announced and at a limit of its own, so
// an endless answer cannot fill the disk.

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/ZipExtractor.h"
#include "transport/HttpRequest.h"
#include "update/FileManifest.h"

namespace quill::base {
class UnpackJournal;
}

namespace quill::update {

struct UpdateSettings {
  std::string dataPath;      // the resource data folder, ending in "/"
  std::string appVersion;    // the installed app's version name
  std::string resourcePack;  // the package's "Res.zip"
  std::string publicKey;     // "update.publicKey": 64 hex digits, empty: no signature asked
  bool checkMd5 = true;      // "update.checkMd5" (always on with a key)
  std::chrono::milliseconds requestTimeout{0};  // "update.requestTimeoutSeconds"
  std::uint64_t maxExtractBytes = 4ull << 30;   // "files.maxExtractBytes"
  // "update.maxDownloadBytes": the most one update archive may bring; an answer longer
  // than this, or than the length it announced, is cut off and the retry box shows.
  std::uint64_t maxDownloadBytes = kDefaultMaxDownloadBytes;
  static constexpr std::uint64_t kDefaultMaxDownloadBytes = 1ull << 30;
};

// What the session needs of its screen.
class UpdateSessionView {
 public:
  virtual ~UpdateSessionView() = default;
  virtual void ShowStatus(const std::string& text) = 0;
  virtual void ShowProgress(float fraction) = 0;
  // The count box; its confirm button calls StartDownloads.
  virtual void AskToDownload(std::size_t files) = 0;
  // The retry box; its confirm button calls Retry.
  virtual void AskToRetry() = 0;
  // The script setting `UpdateUrl` (empty when there is none; the view logs why).
  virtual std::string UpdateUrl() = 0;
  // Runs the first-run unpack across frames: ShowFirstRunStatus, UnpackResourcePack and
  // then FetchServerManifest, with LoadUnpackedManifest before it when the pack unpacked.
  virtual void StartFirstRunUnpack() = 0;
  // Nothing is left to do: the game starts.
  virtual void Finished() = 0;
};

class UpdateSession {
 public:
  static constexpr std::size_t kFragmentSize = 1048576;
  static constexpr const char* kManifestName = "md5files.txt";
  static constexpr const char* kSignatureName = "md5files.txt.sig";
  static constexpr const char* kBufferName = "tmp.zip";

  UpdateSession(UpdateSettings settings, UpdateSessionView& view);
  // A transfer still running is aborted; it reports nothing more.
  ~UpdateSession();
  UpdateSession(const UpdateSession&) = delete;
  UpdateSession& operator=(const UpdateSession&) = delete;

  // The local check: recovery, the local manifest, then the server or the first-run unpack.
  void Start();

  void ShowFirstRunStatus();
  // False when the pack could not be unpacked (logged); the update then runs against an
  // empty local manifest.
  bool UnpackResourcePack();
  void LoadUnpackedManifest();
  void FetchServerManifest();

  // The count box's confirm: the download loop starts.
  void StartDownloads();
  // The retry box's confirm: the step that failed again (the manifest, or the file).
  void Retry();

  const FileMd5Map& localFiles() const noexcept { return m_localFiles; }
  std::int32_t clientVersion() const noexcept { return m_clientVer; }
  const std::string& manifestPath() const noexcept { return m_md5InfoDir; }
  const std::string& bufferPath() const noexcept { return m_tmpFileDir; }
  std::string journalFolder() const;

 private:
  void ShowStatus(const std::string& text) { view_.ShowStatus(text); }
  void RecoverUnpacks();
  void DropFromLocalManifest(const std::set<std::string>& paths);
  void LoadLocalMd5Info();
  std::string ReadLocalMd5Txt() const;
  void SetLocalMd5Info(const std::vector<std::string_view>& lines);
  void DeleteDataFolder();
  base::ZipExtractOptions ExtractOptions(const char* label) const;
  void OnDownLoadServerMD5File(transport::HttpRequest& request, transport::HttpResponse* response);
  void FetchSignature(std::vector<std::uint8_t> manifest);
  void OnSignature(const std::vector<std::uint8_t>& manifest, transport::HttpResponse* response,
                   const transport::HttpRequest& request);
  void CheckFilesNeedUpdate(const std::string& text);
  void CheckUpdateFinish();
  void CheckDownOneFile();
  void DownLoadOneFile(const std::string& fileRelativePath);
  void OnDownLoadFileData(transport::HttpRequest& request, transport::HttpResponse* resp);
  void OnDownloadProgress(std::uint64_t downloaded, std::uint64_t length);
  std::pair<std::uint64_t, std::string> DownloadLimit(const transport::HttpResponse* response,
                                                      std::uint64_t announced) const;
  // Whether `received` bytes are within the limit; if not, the download is cut off here,
  // its buffer file removed and the retry box asked for.
  bool FitsTheDownloadLimit(const transport::HttpResponse* response, std::uint64_t received,
                            std::uint64_t announced);
  bool UnzipDownloadedFile();
  void SaveLocalMd5File();
  void ShowRequestFailure(const transport::HttpRequest& request);
  void AskToRetry(bool forFile);
  std::unique_ptr<transport::HttpRequest> NewRequest(const std::string& url) const;
  bool Md5CheckOn() const;

  UpdateSettings settings_;
  UpdateSessionView& view_;

  std::string m_updateUrl;
  std::string m_md5InfoDir;
  std::string m_tmpFileDir;
  std::string m_fileDirectoryDir;
  std::string m_fileDownloading;
  std::int32_t m_clientVer = 0;
  FileMd5Map m_localFiles;
  std::deque<std::string> m_filesNeedUpdate;
  std::unordered_map<std::string, std::string> m_UpdateFileMd5;
  std::unique_ptr<transport::HttpRequest> m_NowRequest;

  // The journal of the download loop's unpacks, one record a file.
  std::shared_ptr<base::UnpackJournal> journal_;
  bool bufferFailed_ = false;
  std::uint64_t bufferBytes_ = 0;
  bool retryFile_ = false;
};

}  // namespace quill::update
