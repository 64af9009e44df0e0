#include "update/UICheckUpdate.h"

#include <fcntl.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/AtomicFileWriter.h"
#include "base/Ed25519.h"
#include "base/HexText.h"
#include "base/TextEncoding.h"
#include "base/UnpackJournal.h"
#include "base/ZipExtractor.h"
#include "engine/runtime/Log.h"
#include "engine/runtime/World.h"
#include "engine/scene/FieldValues.h"
#include "engine/scene/Transform.h"
#include "host/AppPaths.h"
#include "host/LuaManager.h"
#include "host/Settings.h"
#include "lua/State.h"
#include "ui/UIMessageBox.h"
#include "update/UpdateHooks.h"

namespace fs = std::filesystem;

namespace quill::update {
namespace {

constexpr const char* kManifestName = "md5files.txt";
constexpr const char* kSignatureName = "md5files.txt.sig";
constexpr const char* kFirstRunLabel = "Res.zip";
constexpr const char* kUpdateLabel = "update";

template <class T>
engine::Handle<T> Part(engine::Component& window, const std::string& path) {
  if (path.empty()) return {};
  engine::Transform* found = window.transform()->Find(path);
  if (!found) {
    engine::LogWarning("UICheckUpdate: no part \"" + path + "\"");
    return {};
  }
  return found->gameObject()->GetComponent<T>();
}

// Manifest paths are UTF-8 file names; in an address every byte outside the unreserved
// set (and "/") is percent-encoded.
std::string EscapePath(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

std::string CodeText(const std::string& message, long code) {
  return "下载错误:" + message + " (Code:" + std::to_string(code) + ")";
}

// Raw 64 bytes, or 128 hex digits with blanks around them.
std::optional<std::vector<std::uint8_t>> SignatureBytes(const std::vector<std::uint8_t>& body) {
  if (body.size() == base::Ed25519::kSignatureSize) return body;
  std::string text(body.begin(), body.end());
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.erase(text.begin());
  std::vector<std::uint8_t> bytes(base::Ed25519::kSignatureSize);
  if (!base::ParseHex(text, bytes)) return std::nullopt;
  return bytes;
}

// Gone, and gone on the disk before anything that counts on its absence.
void RemoveDurably(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT)
    throw std::system_error(errno, std::generic_category(), "cannot remove " + path);
  const std::string folder = fs::path(path).parent_path().string();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void UICheckUpdate::Awake() {
  Text_Info = Part<engine::ui::Text>(*this, textPath_);
  Slider_Progress = Part<engine::ui::Slider>(*this, sliderPath_);
  ui::UIWindowBehaviour::Awake();
}

void UICheckUpdate::ShowStatus(const std::string& text) {
  status_ = text;
  if (engine::ui::Text* label = Text_Info.Get()) label->SetText(text);
  engine::LogInfo("UICheckUpdate: " + text);
}

bool UICheckUpdate::Md5CheckOn() const {
  return !publicKey_.empty() || host::Settings::Instance().GetBool("update.checkMd5", true);
}

void UICheckUpdate::Start() {
  ui::UIWindowBehaviour::Start();
  publicKey_ = host::Settings::Instance().GetString("update.publicKey", "");
  const std::string version = host::AppPaths::Version();
  if (std::optional<std::int32_t> number = VersionNumber(version)) {
    m_clientVer = *number;
  } else {
    engine::LogError("UICheckUpdate: the app's version \"" + version +
                     "\" is not a decimal number; it counts as 0");
  }
  const std::string dataPath = host::AppPaths::DataPath();
  m_md5InfoDir = dataPath + kManifestName;
  m_tmpFileDir = dataPath + "tmp.zip";
  ShowStatus("Check Update now.");
  if (engine::ui::Slider* slider = Slider_Progress.Get()) slider->SetValue(0);
  RecoverUnpacks();
  LoadLocalMd5Info();
}

void UICheckUpdate::OnDestroy() {
  m_NowRequest.reset();  // aborts a transfer still running; it reports nothing more
  ui::UIWindowBehaviour::OnDestroy();
}

std::string UICheckUpdate::ReadLocalMd5Txt() const {
  std::ifstream in(m_md5InfoDir, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

void UICheckUpdate::SetLocalMd5Info(const std::vector<std::string_view>& lines) {
  AddLocalManifestLines(lines, m_localFiles);
}

void UICheckUpdate::LoadLocalMd5Info() {
  const std::string text = ReadLocalMd5Txt();
  if (!text.empty()) {
    const std::vector<std::string_view> lines = SplitManifestLines(text);
    const std::optional<std::int32_t> local = VersionNumber(lines.front());
    if (!local) {
      engine::LogError("UICheckUpdate: line 1 of " + m_md5InfoDir + " is not a version number: \"" +
                       std::string(lines.front()) + "\"");
      return;
    }
    engine::LogInfo("DownFile_Ver:" + std::to_string(*local) +
                    " APP_Ver:" + std::to_string(m_clientVer));
    if (*local >= m_clientVer) {
      SetLocalMd5Info(lines);
      if (*local != 0) {
        DownLoadServerMD5File();
        return;
      }
    }
  }
  m_localFiles.Clear();
  DeleteDataFolder();
  StartTask(_UnzipLocalClientRes());
}

std::string UICheckUpdate::JournalFolder() {
  return host::AppPaths::DataPath() + base::UnpackJournal::kFolderName;
}

base::ZipExtractOptions UICheckUpdate::ExtractOptions(const char* label) {
  base::ZipExtractOptions options;
  options.maxBytes = static_cast<std::uint64_t>(
      host::Settings::Instance().GetDouble("files.maxExtractBytes", 4.0 * (1ull << 30)));
  options.journalFolder = JournalFolder();
  options.journalRoot = host::AppPaths::DataPath();
  options.journalLabel = label;
  return options;
}

// Unpacks that a power cut may have cut short: their damaged files are gone now, and the
// local manifest must stop listing them so that the update fetches them again. A damaged
// file of the first-run pack means the pack is unpacked again (the manifest goes, and with
// it the data folder on the next step). The records go only once the manifest says so.
void UICheckUpdate::RecoverUnpacks() {
  base::UnpackJournal journal(JournalFolder(), host::AppPaths::DataPath());
  const std::vector<base::UnpackJournal::RecoveredRecord> records = journal.Recover();
  if (records.empty()) return;
  bool firstRunDamaged = false;
  std::set<std::string> removed;
  for (const base::UnpackJournal::RecoveredRecord& record : records) {
    if (record.label == kFirstRunLabel && !record.removed.empty()) firstRunDamaged = true;
    removed.insert(record.removed.begin(), record.removed.end());
  }
  try {
    if (firstRunDamaged) {
      engine::LogWarning(
          "UICheckUpdate: the first-run unpack did not reach the disk whole; "
          "the resource pack is unpacked again");
      RemoveDurably(m_md5InfoDir);
    } else if (!removed.empty()) {
      DropFromLocalManifest(removed);
    }
  } catch (const std::exception& e) {
    // The records stay: the next start tries again.
    engine::LogError(std::string("UICheckUpdate: cannot mend the manifest: ") + e.what());
    return;
  }
  journal.Discard(records);
}

void UICheckUpdate::DropFromLocalManifest(const std::set<std::string>& paths) {
  const std::string text = ReadLocalMd5Txt();
  if (text.empty()) return;
  std::string kept;
  bool first = true;
  for (std::string_view line : SplitManifestLines(text)) {
    const std::optional<ManifestLine> entry = first ? std::nullopt : SplitManifestLine(line);
    if (entry) {
      std::string path(entry->path);
      std::erase(path, '\r');
      if (paths.count(fs::path(path).lexically_normal().generic_string())) {
        engine::LogWarning("UICheckUpdate: " + path +
                           " was not whole after a power cut; "
                           "it is fetched again");
        continue;
      }
    }
    if (!first) kept += "\n";
    kept.append(line);
    first = false;
  }
  base::AtomicFileWriter::WriteAll(
      m_md5InfoDir, {reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()});
}

void UICheckUpdate::DeleteDataFolder() {
  const std::string dataPath = host::AppPaths::DataPath();
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(dataPath, ec);
  if (ec) return;
  if (fs::is_symlink(status)) {
    fs::remove(dataPath, ec);  // the link, never what it points to
  } else if (fs::is_directory(status)) {
    fs::remove_all(dataPath, ec);
  }
  if (ec) engine::LogError("UICheckUpdate: cannot delete " + dataPath + ": " + ec.message());
}

engine::Task UICheckUpdate::_UnzipLocalClientRes() {
  ShowStatus("首次加载需要解压资源(解压资源不消耗流量)");
  co_await engine::WaitForEndOfFrame();
  const std::string pack = host::AppPaths::StreamingAssetsPath() + "/Res.zip";
  engine::LogInfo("UICheckUpdate: resource pack " + pack);
  std::string failure;
  try {
    std::shared_ptr<base::ZipReader> reader = base::ZipReader::FromFile(pack);
    const std::string dataPath = host::AppPaths::DataPath();
    fs::create_directories(dataPath);
    base::ZipExtractOptions options = ExtractOptions(kFirstRunLabel);
    // Its manifest goes in last, so that it never lists a file that is not there.
    options.lastEntries = {kManifestName};
    base::ZipExtractor(options).ExtractAll(*reader, dataPath);
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if (!failure.empty()) {
    engine::LogError("UICheckUpdate: cannot unpack the resource pack: " + failure);
    DownLoadServerMD5File();
    co_return;
  }
  co_await engine::WaitForEndOfFrame();
  const std::string text = ReadLocalMd5Txt();
  if (!text.empty()) SetLocalMd5Info(SplitManifestLines(text));
  DownLoadServerMD5File();
}

std::unique_ptr<transport::HttpRequest> UICheckUpdate::NewRequest(const std::string& url) {
  auto request = std::make_unique<transport::HttpRequest>(url);
  const double seconds = host::Settings::Instance().GetDouble("update.requestTimeoutSeconds", 0);
  if (seconds > 0)
    request->SetTimeout(std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000)));
  request->DisableCache();
  return request;
}

void UICheckUpdate::DownLoadServerMD5File() {
  std::string updateUrl;
  try {
    host::LuaManager* manager = host::LuaManager::Instance();
    manager->DoFile("Net/HttpConfig.lua");
    std::vector<lua::Value> got =
        manager->GetLuaState()->DoString("return UpdateUrl", "=UICheckUpdate");
    if (!got.empty() && got.front().Type() == LUA_TSTRING)
      updateUrl = got.front().As<std::string>();
  } catch (const std::exception& e) {
    engine::LogError(std::string("UICheckUpdate: Net/HttpConfig.lua: ") + e.what());
    return;
  }
  if (updateUrl.empty()) {
    engine::LogError("UICheckUpdate: Net/HttpConfig.lua sets no UpdateUrl; the update stops");
    return;
  }
  m_updateUrl = updateUrl + "Android/";
  engine::LogInfo("UICheckUpdate: update address " + m_updateUrl);
  ShowStatus("下载更新文件列表");
  m_NowRequest = NewRequest(m_updateUrl + kManifestName);
  m_NowRequest->OnFinished = [this](transport::HttpRequest& r, transport::HttpResponse* response) {
    OnDownLoadServerMD5File(r, response);
  };
  m_NowRequest->Send();
}

void UICheckUpdate::ShowRequestFailure(const transport::HttpRequest& request) {
  const transport::HttpError error =
      request.error() ? *request.error() : transport::HttpError{"request failed", 0, 0};
  if (error.socketErrno != 0) {
    ShowStatus(CodeText(error.message, error.socketErrno));
  } else {
    // A time-out or another failure without a socket error: said as well, never a silent wait.
    ShowStatus("下载错误:" + error.message);
  }
}

void UICheckUpdate::OnDownLoadServerMD5File(transport::HttpRequest& request,
                                            transport::HttpResponse* response) {
  if (request.state() == transport::HttpRequestState::Finished && response) {
    if (response->IsSuccess()) {
      if (publicKey_.empty()) {
        CheckFilesNeedUpdate(WithoutCarriageReturns(response->DataAsText()));
      } else {
        FetchSignature(std::move(response->data));
      }
      return;
    }
    if (response->statusCode == 404) {
      engine::LogInfo("Server not have md5info...");
      CheckUpdateFinish();
      return;
    }
    ShowStatus(CodeText(response->statusMessage, response->statusCode));
    ShowErrorBox(false);
    return;
  }
  if (request.state() == transport::HttpRequestState::Aborted) return;
  ShowRequestFailure(request);
  ShowErrorBox(false);
}

void UICheckUpdate::FetchSignature(std::vector<std::uint8_t> manifest) {
  auto request = NewRequest(m_updateUrl + kSignatureName);
  request->OnFinished = [this, manifest = std::move(manifest)](transport::HttpRequest& r,
                                                               transport::HttpResponse* response) {
    OnSignature(manifest, response, r);
  };
  // The manifest request has ended; replacing it here is safe (its callback has returned
  // before this one is called, as each request delivers from its own event).
  m_NowRequest = std::move(request);
  m_NowRequest->Send();
}

void UICheckUpdate::OnSignature(const std::vector<std::uint8_t>& manifest,
                                transport::HttpResponse* response,
                                const transport::HttpRequest& request) {
  if (request.state() == transport::HttpRequestState::Aborted) return;
  std::string refusal;
  if (!response) {
    ShowRequestFailure(request);
    ShowErrorBox(false);
    return;
  }
  if (!response->IsSuccess()) {
    refusal = "the server has no signature " + std::string(kSignatureName) + " (status " +
              std::to_string(response->statusCode) + ")";
  } else if (std::optional<std::vector<std::uint8_t>> signature = SignatureBytes(response->data);
             !signature) {
    refusal = std::string(kSignatureName) + " is no Ed25519 signature";
  } else {
    try {
      if (!base::Ed25519::Verify(publicKey_, manifest, *signature))
        refusal = "the signature of the server manifest does not verify";
    } catch (const std::exception& e) {
      refusal = std::string("the update public key is unusable: ") + e.what();
    }
  }
  if (!refusal.empty()) {
    engine::LogError("UICheckUpdate: update refused: " + refusal);
    ShowStatus("下载错误:" + refusal);
    ShowErrorBox(false);
    return;
  }
  const std::string text(manifest.begin(), manifest.end());
  CheckFilesNeedUpdate(WithoutCarriageReturns(base::SanitizeUtf8(text)));
}

void UICheckUpdate::CheckFilesNeedUpdate(const std::string& text) {
  UpdatePlan plan = PlanUpdate(text, m_localFiles, m_clientVer);
  if (plan.unsafePaths > 0)
    engine::LogWarning("UICheckUpdate: " + std::to_string(plan.unsafePaths) +
                       " manifest path(s) outside the data folder passed over");
  if (plan.serverOlder) {
    CheckUpdateFinish();
    return;
  }
  m_filesNeedUpdate.assign(plan.queue.begin(), plan.queue.end());
  for (auto& [path, md5] : plan.serverMd5) m_UpdateFileMd5[path] = std::move(md5);
  if (m_filesNeedUpdate.empty()) {
    CheckUpdateFinish();
    return;
  }
  const std::string message = "当前有" + std::to_string(m_filesNeedUpdate.size()) +
                              "个文件需要更新,点击确定开始更新\n(取消将退出游戏)";
  engine::Handle<UICheckUpdate> self(this);
  ui::UIMessageBox::Show(
      message, "",
      [self] {
        if (UICheckUpdate* screen = self.Get()) screen->CheckDownOneFile();
      },
      [self] {
        if (UICheckUpdate* screen = self.Get()) screen->Quit();
      },
      {});
}

void UICheckUpdate::CheckUpdateFinish() {
  ShowStatus("Update Finish.");
  // Records of earlier unpacks whose data the kernel has written by now go.
  base::UnpackJournal(JournalFolder(), host::AppPaths::DataPath()).Settle();
  if (auto start = UpdateHooks::Instance().startGame) {
    start(true);
  } else {
    engine::LogError("UICheckUpdate: no start-up component to start the game");
  }
  DoClose();
}

void UICheckUpdate::CheckDownOneFile() {
  if (m_filesNeedUpdate.empty()) {
    CheckUpdateFinish();
    return;
  }
  m_fileDownloading = m_filesNeedUpdate.front();
  m_filesNeedUpdate.pop_front();
  m_localFiles.Set(m_fileDownloading, m_UpdateFileMd5[m_fileDownloading]);
  DownLoadOneFile(m_fileDownloading);
}

void UICheckUpdate::DownLoadOneFile(const std::string& fileRelativePath) {
  ShowStatus("下载文件: " + fileRelativePath);
  const std::string target = host::AppPaths::DataPath() + fileRelativePath;
  m_fileDirectoryDir = target.substr(0, target.rfind('/') + 1);
  const std::string url = m_updateUrl + EscapePath(ArchivePathOf(fileRelativePath));
  engine::LogInfo("UICheckUpdate: downloading " + target);
  std::error_code ec;
  fs::create_directories(m_fileDirectoryDir, ec);
  // The old target stays until its replacement is whole and renamed over it.
  fs::remove(m_tmpFileDir, ec);
  bufferFailed_ = false;
  {
    std::ofstream create(m_tmpFileDir, std::ios::binary | std::ios::trunc);
    if (!create) bufferFailed_ = true;
  }
  m_NowRequest = NewRequest(url);
  m_NowRequest->UseStreaming(kFragmentSize);
  m_NowRequest->OnFinished = [this](transport::HttpRequest& r, transport::HttpResponse* response) {
    OnDownLoadFileData(r, response);
  };
  m_NowRequest->OnProgress = [this](transport::HttpRequest&, std::uint64_t received,
                                    std::uint64_t total) { OnDownloadProgress(received, total); };
  m_NowRequest->Send();
}

void UICheckUpdate::OnDownloadProgress(std::uint64_t downloaded, std::uint64_t length) {
  engine::ui::Slider* slider = Slider_Progress.Get();
  if (!slider || length == 0) return;  // no announced length: the slider stays where it is
  slider->SetValue(static_cast<float>(downloaded) / static_cast<float>(length));
}

void UICheckUpdate::OnDownLoadFileData(transport::HttpRequest& request,
                                       transport::HttpResponse* resp) {
  if (!resp) {
    if (request.state() == transport::HttpRequestState::Aborted) return;
    ShowRequestFailure(request);
    ShowErrorBox(true);
    return;
  }
  if (!resp->IsSuccess()) {
    ShowStatus(CodeText(resp->statusMessage, resp->statusCode));
    m_NowRequest.reset();
    ShowErrorBox(true);
    return;
  }
  if (!resp->fragments.empty() && !bufferFailed_) {
    std::ofstream out(m_tmpFileDir, std::ios::binary | std::ios::app);
    for (const auto& fragment : resp->fragments)
      out.write(reinterpret_cast<const char*>(fragment.data()),
                static_cast<std::streamsize>(fragment.size()));
    out.close();
    if (!out) bufferFailed_ = true;
  }
  if (!resp->isStreamingFinished) return;
  if (bufferFailed_) {
    engine::LogError("UICheckUpdate: cannot write the buffer file " + m_tmpFileDir);
    ShowStatus("下载错误:cannot write " + m_tmpFileDir);
    ShowErrorBox(true);
    return;
  }
  if (!UnzipDownloadedFile()) {
    ShowErrorBox(true);
    return;
  }
  std::error_code ec;
  fs::remove(m_tmpFileDir, ec);
  SaveLocalMd5File();
  CheckDownOneFile();
}

bool UICheckUpdate::UnzipDownloadedFile() {
  try {
    std::shared_ptr<base::ZipReader> reader = base::ZipReader::FromFile(m_tmpFileDir);
    base::ZipExtractOptions options = ExtractOptions(kUpdateLabel);
    options.settleJournal = false;  // one record a file: settled at the end, not per file
    if (Md5CheckOn()) {
      const std::string target =
          fs::path(host::AppPaths::DataPath() + m_fileDownloading).lexically_normal().string();
      options.expectedMd5[target] = m_UpdateFileMd5[m_fileDownloading];
    }
    const base::ZipExtractResult result =
        base::ZipExtractor(options).ExtractAll(*reader, m_fileDirectoryDir);
    if (result.ok()) return true;
    ShowStatus("解压错误: " + result.errors.front());
  } catch (const std::exception& e) {
    engine::LogError(std::string("解压错误: ") + e.what());
    ShowStatus(std::string("解压错误: ") + e.what());
  }
  return false;
}

void UICheckUpdate::SaveLocalMd5File() {
  const std::string text = FormatLocalManifest(host::AppPaths::Version(), m_localFiles);
  try {
    // Durable. The files it lists may not be on the disk yet; their unpack records are, and
    // a start after a power cut drops from it whatever did not arrive whole.
    base::AtomicFileWriter::WriteAll(
        m_md5InfoDir, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  } catch (const std::exception& e) {
    engine::LogError(std::string("UICheckUpdate: cannot write the manifest: ") + e.what());
  }
}

void UICheckUpdate::ShowErrorBox(bool forFile) {
  engine::Handle<UICheckUpdate> self(this);
  ui::UIMessageBox::Show(
      kErrorBoxText, "",
      [self, forFile] {
        UICheckUpdate* screen = self.Get();
        if (!screen) return;
        if (forFile) {
          screen->DownLoadOneFile(screen->m_fileDownloading);
        } else {
          screen->DownLoadServerMD5File();
        }
      },
      [self] {
        if (UICheckUpdate* screen = self.Get()) screen->Quit();
      },
      {});
}

void UICheckUpdate::Quit() {
  engine::LogInfo("UICheckUpdate: the user quit the update");
  world().RequestQuit();
}

void UICheckUpdate::ReadFields(const nlohmann::json& f) {
  ui::UIWindowBehaviour::ReadFields(f);
  engine::FieldValues::Read(f, "Text_Info", textPath_);
  engine::FieldValues::Read(f, "Slider_Progress", sliderPath_);
}

nlohmann::json UICheckUpdate::WriteFields() const {
  nlohmann::json f = ui::UIWindowBehaviour::WriteFields();
  f["Text_Info"] = textPath_;
  f["Slider_Progress"] = sliderPath_;
  return f;
}

}  // namespace quill::update
