#include "update/UpdateSession.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "base/AtomicFileWriter.h"
#include "base/DurableFile.h"
#include "base/Ed25519.h"
#include "base/HexText.h"
#include "base/TextEncoding.h"
#include "base/UnpackJournal.h"
#include "engine/runtime/Log.h"

namespace fs = std::filesystem;

namespace quill::update {
namespace {

constexpr const char* kFirstRunLabel = "Res.zip";
constexpr const char* kUpdateLabel = "update";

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

}  // namespace

UpdateSession::UpdateSession(UpdateSettings settings, UpdateSessionView& view)
    : settings_(std::move(settings)), view_(view) {}

// A transfer still running is aborted; it reports nothing more.
UpdateSession::~UpdateSession() = default;

bool UpdateSession::Md5CheckOn() const {
  return !settings_.publicKey.empty() || settings_.checkMd5;
}

void UpdateSession::Start() {
  if (std::optional<std::int32_t> number = VersionNumber(settings_.appVersion)) {
    m_clientVer = *number;
  } else {
    engine::LogError("UICheckUpdate: the app's version \"" + settings_.appVersion +
                     "\" is not a decimal number; it counts as 0");
  }
  m_md5InfoDir = settings_.dataPath + kManifestName;
  m_tmpFileDir = settings_.dataPath + kBufferName;
  ShowStatus("Check Update now.");
  view_.ShowProgress(0);
  RecoverUnpacks();
  LoadLocalMd5Info();
}

std::string UpdateSession::journalFolder() const {
  return settings_.dataPath + base::UnpackJournal::kFolderName;
}

std::string UpdateSession::ReadLocalMd5Txt() const {
  std::ifstream in(m_md5InfoDir, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

void UpdateSession::SetLocalMd5Info(const std::vector<std::string_view>& lines) {
  AddLocalManifestLines(lines, m_localFiles);
}

void UpdateSession::LoadLocalMd5Info() {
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
        FetchServerManifest();
        return;
      }
    }
  }
  m_localFiles.Clear();
  DeleteDataFolder();
  view_.StartFirstRunUnpack();
}

base::ZipExtractOptions UpdateSession::ExtractOptions(const char* label) const {
  base::ZipExtractOptions options;
  options.maxBytes = settings_.maxExtractBytes;
  options.journalFolder = journalFolder();
  options.journalRoot = settings_.dataPath;
  options.journalLabel = label;
  return options;
}

// Unpacks that a power cut may have cut short: their damaged files are gone now, and the
// local manifest must stop listing them so that the update fetches them again. A damaged
// file of the first-run pack means the pack is unpacked again (the manifest goes, and with
// it the data folder on the next step). The records go only once the manifest says so.
void UpdateSession::RecoverUnpacks() {
  base::UnpackJournal journal(journalFolder(), settings_.dataPath);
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
      base::DurableFile::RemoveDurably(m_md5InfoDir);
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

void UpdateSession::DropFromLocalManifest(const std::set<std::string>& paths) {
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

void UpdateSession::DeleteDataFolder() {
  const std::string& dataPath = settings_.dataPath;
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

void UpdateSession::ShowFirstRunStatus() {
  ShowStatus("首次加载需要解压资源(解压资源不消耗流量)");
}

bool UpdateSession::UnpackResourcePack() {
  engine::LogInfo("UICheckUpdate: resource pack " + settings_.resourcePack);
  try {
    std::shared_ptr<base::ZipReader> reader = base::ZipReader::FromFile(settings_.resourcePack);
    fs::create_directories(settings_.dataPath);
    base::ZipExtractOptions options = ExtractOptions(kFirstRunLabel);
    // Its manifest goes in last, so that it never lists a file that is not there.
    options.lastEntries = {kManifestName};
    base::ZipExtractor(options).ExtractAll(*reader, settings_.dataPath);
    return true;
  } catch (const std::exception& e) {
    engine::LogError(std::string("UICheckUpdate: cannot unpack the resource pack: ") + e.what());
    return false;
  }
}

void UpdateSession::LoadUnpackedManifest() {
  const std::string text = ReadLocalMd5Txt();
  if (!text.empty()) SetLocalMd5Info(SplitManifestLines(text));
}

std::unique_ptr<transport::HttpRequest> UpdateSession::NewRequest(const std::string& url) const {
  auto request = std::make_unique<transport::HttpRequest>(url);
  if (settings_.requestTimeout.count() > 0) request->SetTimeout(settings_.requestTimeout);
  request->DisableCache();
  return request;
}

void UpdateSession::FetchServerManifest() {
  const std::string updateUrl = view_.UpdateUrl();
  if (updateUrl.empty()) return;
  retryFile_ = false;
  m_updateUrl = updateUrl + "Android/";
  engine::LogInfo("UICheckUpdate: update address " + m_updateUrl);
  ShowStatus("下载更新文件列表");
  m_NowRequest = NewRequest(m_updateUrl + kManifestName);
  m_NowRequest->OnFinished = [this](transport::HttpRequest& r, transport::HttpResponse* response) {
    OnDownLoadServerMD5File(r, response);
  };
  m_NowRequest->Send();
}

void UpdateSession::ShowRequestFailure(const transport::HttpRequest& request) {
  const transport::HttpError error =
      request.error() ? *request.error() : transport::HttpError{"request failed", 0, 0};
  if (error.socketErrno != 0) {
    ShowStatus(CodeText(error.message, error.socketErrno));
  } else {
    // A time-out or another failure without a socket error: said as well, never a silent wait.
    ShowStatus("下载错误:" + error.message);
  }
}

void UpdateSession::OnDownLoadServerMD5File(transport::HttpRequest& request,
                                            transport::HttpResponse* response) {
  if (request.state() == transport::HttpRequestState::Finished && response) {
    if (response->IsSuccess()) {
      if (settings_.publicKey.empty()) {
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
    AskToRetry(false);
    return;
  }
  if (request.state() == transport::HttpRequestState::Aborted) return;
  ShowRequestFailure(request);
  AskToRetry(false);
}

void UpdateSession::FetchSignature(std::vector<std::uint8_t> manifest) {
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

void UpdateSession::OnSignature(const std::vector<std::uint8_t>& manifest,
                                transport::HttpResponse* response,
                                const transport::HttpRequest& request) {
  if (request.state() == transport::HttpRequestState::Aborted) return;
  std::string refusal;
  if (!response) {
    ShowRequestFailure(request);
    AskToRetry(false);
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
      if (!base::Ed25519::Verify(settings_.publicKey, manifest, *signature))
        refusal = "the signature of the server manifest does not verify";
    } catch (const std::exception& e) {
      refusal = std::string("the update public key is unusable: ") + e.what();
    }
  }
  if (!refusal.empty()) {
    engine::LogError("UICheckUpdate: update refused: " + refusal);
    ShowStatus("下载错误:" + refusal);
    AskToRetry(false);
    return;
  }
  const std::string text(manifest.begin(), manifest.end());
  CheckFilesNeedUpdate(WithoutCarriageReturns(base::SanitizeUtf8(text)));
}

void UpdateSession::CheckFilesNeedUpdate(const std::string& text) {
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
  view_.AskToDownload(m_filesNeedUpdate.size());
}

void UpdateSession::CheckUpdateFinish() {
  ShowStatus("Update Finish.");
  // Records of earlier unpacks whose data the kernel has written by now go.
  base::UnpackJournal(journalFolder(), settings_.dataPath).Settle();
  view_.Finished();
}

void UpdateSession::StartDownloads() {
  CheckDownOneFile();
}

void UpdateSession::Retry() {
  if (retryFile_) {
    DownLoadOneFile(m_fileDownloading);
  } else {
    FetchServerManifest();
  }
}

void UpdateSession::AskToRetry(bool forFile) {
  retryFile_ = forFile;
  view_.AskToRetry();
}

void UpdateSession::CheckDownOneFile() {
  if (m_filesNeedUpdate.empty()) {
    CheckUpdateFinish();
    return;
  }
  m_fileDownloading = m_filesNeedUpdate.front();
  m_filesNeedUpdate.pop_front();
  m_localFiles.Set(m_fileDownloading, m_UpdateFileMd5[m_fileDownloading]);
  DownLoadOneFile(m_fileDownloading);
}

void UpdateSession::DownLoadOneFile(const std::string& fileRelativePath) {
  ShowStatus("下载文件: " + fileRelativePath);
  const std::string target = settings_.dataPath + fileRelativePath;
  m_fileDirectoryDir = target.substr(0, target.rfind('/') + 1);
  const std::string url = m_updateUrl + EscapePath(ArchivePathOf(fileRelativePath));
  engine::LogInfo("UICheckUpdate: downloading " + target);
  std::error_code ec;
  fs::create_directories(m_fileDirectoryDir, ec);
  // The old target stays until its replacement is whole and renamed over it.
  fs::remove(m_tmpFileDir, ec);
  bufferFailed_ = false;
  bufferBytes_ = 0;
  {
    std::ofstream create(m_tmpFileDir, std::ios::binary | std::ios::trunc);
    if (!create) bufferFailed_ = true;
  }
  std::unique_ptr<transport::HttpRequest> request = NewRequest(url);
  // The body as the server stores it, so that the length it announces is the length that
  // comes (an encoded body would grow past it once decoded).
  request->SetHeader("Accept-Encoding", "identity");
  request->UseStreaming(kFragmentSize);
  request->OnFinished = [this](transport::HttpRequest& r, transport::HttpResponse* response) {
    OnDownLoadFileData(r, response);
  };
  request->OnProgress = [this](transport::HttpRequest&, std::uint64_t received,
                               std::uint64_t total) {
    // Cut off as soon as the count passes the limit, before the fragment is handed over.
    if (FitsTheDownloadLimit(nullptr, received, total)) OnDownloadProgress(received, total);
  };
  // Sent before the previous request goes: the HTTP client's worker and its kept
  // connection live while any request holds them, so the next file reuses both.
  request->Send();
  m_NowRequest = std::move(request);
}

void UpdateSession::OnDownloadProgress(std::uint64_t downloaded, std::uint64_t length) {
  if (length == 0) return;  // no announced length: the slider stays where it is
  view_.ShowProgress(static_cast<float>(downloaded) / static_cast<float>(length));
}

// The most the answer may bring: the setting's limit, or less when it announced less.
std::pair<std::uint64_t, std::string> UpdateSession::DownloadLimit(
    const transport::HttpResponse* response, std::uint64_t announced) const {
  if (response) {
    const std::string header = response->Header("Content-Length");
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(header.data(), header.data() + header.size(), length);
    if (!header.empty() && error == std::errc() && end == header.data() + header.size())
      announced = announced == 0 ? length : std::min(announced, length);
  }
  if (announced > 0 && announced < settings_.maxDownloadBytes)
    return {announced, "the " + std::to_string(announced) + " bytes it announced"};
  return {settings_.maxDownloadBytes, "the limit of " + std::to_string(settings_.maxDownloadBytes) +
                                          " bytes (update.maxDownloadBytes)"};
}

bool UpdateSession::FitsTheDownloadLimit(const transport::HttpResponse* response,
                                         std::uint64_t received, std::uint64_t announced) {
  const auto [limit, what] = DownloadLimit(response, announced);
  if (received <= limit) return true;
  engine::LogError("UICheckUpdate: the download of " + m_fileDownloading +
                   " was cut off: the server sent more than " + what);
  m_NowRequest.reset();  // nothing more arrives for it
  std::error_code ec;
  fs::remove(m_tmpFileDir, ec);
  ShowStatus("下载错误:" + m_fileDownloading + " is larger than " + what);
  AskToRetry(true);
  return false;
}

void UpdateSession::OnDownLoadFileData(transport::HttpRequest& request,
                                       transport::HttpResponse* resp) {
  if (!resp) {
    if (request.state() == transport::HttpRequestState::Aborted) return;
    // The file's own failure line: the error's message, and its socket code right after.
    const transport::HttpError error =
        request.error() ? *request.error() : transport::HttpError{"request failed", 0, 0};
    ShowStatus(error.socketErrno != 0
                   ? error.message + "(Code:" + std::to_string(error.socketErrno) + ")"
                   : error.message);
    AskToRetry(true);
    return;
  }
  if (!resp->IsSuccess()) {
    ShowStatus(CodeText(resp->statusMessage, resp->statusCode));
    m_NowRequest.reset();
    AskToRetry(true);
    return;
  }
  std::uint64_t arriving = 0;
  for (const auto& fragment : resp->fragments) arriving += fragment.size();
  if (!FitsTheDownloadLimit(resp, bufferBytes_ + arriving, 0)) return;
  bufferBytes_ += arriving;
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
    AskToRetry(true);
    return;
  }
  if (!UnzipDownloadedFile()) {
    AskToRetry(true);
    return;
  }
  std::error_code ec;
  fs::remove(m_tmpFileDir, ec);
  SaveLocalMd5File();
  CheckDownOneFile();
}

bool UpdateSession::UnzipDownloadedFile() {
  try {
    std::shared_ptr<base::ZipReader> reader = base::ZipReader::FromFile(m_tmpFileDir);
    base::ZipExtractOptions options = ExtractOptions(kUpdateLabel);
    options.settleJournal = false;  // one record a file: settled at the end, not per file
    if (!journal_)
      journal_ = std::make_shared<base::UnpackJournal>(journalFolder(), settings_.dataPath);
    options.journal = journal_;
    // The archive holds its one listed file under the file's own name; nothing else in it
    // is unpacked (an extra entry could replace any script below the file's folder).
    const std::string target =
        fs::path(settings_.dataPath + m_fileDownloading).lexically_normal().string();
    options.onlyEntries = {fs::path(m_fileDownloading).filename().string()};
    if (Md5CheckOn()) options.expectedMd5[target] = m_UpdateFileMd5[m_fileDownloading];
    const base::ZipExtractResult result =
        base::ZipExtractor(options).ExtractAll(*reader, m_fileDirectoryDir);
    if (result.ok() && result.filesPlaced > 0) return true;
    const std::string error =
        result.ok() ? "the archive holds no file for " + target : result.errors.front();
    if (result.ok()) engine::LogError("解压错误: " + error);
    ShowStatus("解压错误: " + error);
  } catch (const std::exception& e) {
    engine::LogError(std::string("解压错误: ") + e.what());
    ShowStatus(std::string("解压错误: ") + e.what());
  }
  return false;
}

void UpdateSession::SaveLocalMd5File() {
  const std::string text = FormatLocalManifest(settings_.appVersion, m_localFiles);
  try {
    // Durable. The files it lists may not be on the disk yet; their unpack records are, and
    // a start after a power cut drops from it whatever did not arrive whole.
    base::AtomicFileWriter::WriteAll(
        m_md5InfoDir, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  } catch (const std::exception& e) {
    engine::LogError(std::string("UICheckUpdate: cannot write the manifest: ") + e.what());
  }
}

}  // namespace quill::update
