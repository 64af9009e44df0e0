#pragma once
// The hot-update screen. "Main.lua" opens it as a window; when it starts it checks the
// local manifest (and unpacks the package's resource pack "Res.zip" on a first run or
// after the app was replaced by a newer one), fetches the update server's manifest, asks
// the user to confirm the changed files, downloads them one at a time (each a zip archive
// streamed into the buffer file "tmp.zip", then unpacked beside its target), records every
// finished file in the local manifest and finally starts the game scripts in a fresh Lua
// state (GameMgr.StartGame(true), through UpdateHooks) and closes itself.
//
// What it adds to the plain flow, so that nothing installed is ever lost: the local
// manifest is written to a temporary file and renamed; an unpacked file replaces its old
// version only once it is whole (and, with the MD5 check on, only when its MD5 is the one
// on its manifest line); an unreadable archive, an entry that cannot be written, an MD5
// that differs and a request that ended without an answer (a time-out) show the retry box
// and do not count the file as done. With an update public key in the settings the server
// manifest must carry a valid Ed25519 signature ("md5files.txt.sig") or nothing is fetched.
//
// Settings: "update.publicKey" (64 hex digits; empty: no signature is asked for),
// "update.checkMd5" (true by default; always on with a key), "update.requestTimeoutSeconds"
// (0 by default: the HTTP client's own time-outs).

#include <deque>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ZipExtractor.h"
#include "engine/frame/Task.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "transport/HttpRequest.h"
#include "ui/UIWindowBehaviour.h"
#include "update/FileManifest.h"

namespace quill::update {

class UICheckUpdate : public ui::UIWindowBehaviour {
  QUILL_COMPONENT(UICheckUpdate)

 public:
  static constexpr const char* kErrorBoxText = "下载出错,请确认你的网络环境再尝试下载";
  static constexpr std::size_t kFragmentSize = 1048576;

  engine::Handle<engine::ui::Text> Text_Info;
  engine::Handle<engine::ui::Slider> Slider_Progress;

  // The status line as last set (also when the template has no text label).
  const std::string& statusText() const noexcept { return status_; }
  const FileMd5Map& localFiles() const noexcept { return m_localFiles; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

 private:
  void ShowStatus(const std::string& text);
  void LoadLocalMd5Info();
  std::string ReadLocalMd5Txt() const;
  void SetLocalMd5Info(const std::vector<std::string_view>& lines);
  void DeleteDataFolder();
  void RecoverUnpacks();
  void DropFromLocalManifest(const std::set<std::string>& paths);
  static std::string JournalFolder();
  static base::ZipExtractOptions ExtractOptions(const char* label);
  void DownLoadServerMD5File();
  void OnDownLoadServerMD5File(transport::HttpRequest& request, transport::HttpResponse* response);
  void FetchSignature(std::vector<std::uint8_t> manifest);
  void OnSignature(const std::vector<std::uint8_t>& manifest, transport::HttpResponse* response,
                   const transport::HttpRequest& request);
  void CheckFilesNeedUpdate(const std::string& text);
  void CheckUpdateFinish();
  engine::Task _UnzipLocalClientRes();
  void CheckDownOneFile();
  void DownLoadOneFile(const std::string& fileRelativePath);
  void OnDownLoadFileData(transport::HttpRequest& request, transport::HttpResponse* resp);
  void OnDownloadProgress(std::uint64_t downloaded, std::uint64_t length);
  bool UnzipDownloadedFile();
  void SaveLocalMd5File();
  void ShowRequestFailure(const transport::HttpRequest& request);
  void ShowErrorBox(bool forFile);
  std::unique_ptr<transport::HttpRequest> NewRequest(const std::string& url);
  bool Md5CheckOn() const;
  void Quit();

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

  std::string status_;
  std::string textPath_, sliderPath_;
  std::string publicKey_;
  bool bufferFailed_ = false;
};

}  // namespace quill::update
