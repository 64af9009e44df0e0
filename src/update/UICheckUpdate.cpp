#include "update/UICheckUpdate.h"

#include <nlohmann/json.hpp>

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

namespace quill::update {
namespace {

// Looks a part up by its path below the window. An empty path means the template has no such part
// and gives an empty handle without a warning; a path that finds nothing is logged. Users of the
// handles therefore test Get() before each use.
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

}  // namespace

UpdateSettings UICheckUpdate::SettingsOfTheApp() {
  host::Settings& settings = host::Settings::Instance();
  UpdateSettings s;
  s.dataPath = host::AppPaths::DataPath();
  s.appVersion = host::AppPaths::Version();
  s.resourcePack = host::AppPaths::StreamingAssetsPath() + "/Res.zip";
  s.publicKey = settings.GetString("update.publicKey", "");
  s.checkMd5 = settings.GetBool("update.checkMd5", true);
  const double seconds = settings.GetDouble("update.requestTimeoutSeconds", 0);
  if (seconds > 0)
    s.requestTimeout = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
  s.maxDownloadBytes = static_cast<std::uint64_t>(settings.GetDouble(
      "update.maxDownloadBytes", static_cast<double>(UpdateSettings::kDefaultMaxDownloadBytes)));
  s.maxExtractBytes =
      static_cast<std::uint64_t>(settings.GetDouble("files.maxExtractBytes", 4.0 * (1ull << 30)));
  return s;
}

const FileMd5Map& UICheckUpdate::localFiles() const {
  static const FileMd5Map kNone;
  return session_ ? session_->localFiles() : kNone;
}

void UICheckUpdate::Awake() {
  Text_Info = Part<engine::ui::Text>(*this, textPath_);
  Slider_Progress = Part<engine::ui::Slider>(*this, sliderPath_);
  ui::UIWindowBehaviour::Awake();
}

void UICheckUpdate::Start() {
  ui::UIWindowBehaviour::Start();
  session_ = std::make_unique<UpdateSession>(SettingsOfTheApp(), *this);
  session_->Start();
}

void UICheckUpdate::OnDestroy() {
  session_.reset();  // aborts a transfer still running; it reports nothing more
  ui::UIWindowBehaviour::OnDestroy();
}

void UICheckUpdate::ShowStatus(const std::string& text) {
  status_ = text;
  if (engine::ui::Text* label = Text_Info.Get()) label->SetText(text);
  engine::LogInfo("UICheckUpdate: " + text);
}

void UICheckUpdate::ShowProgress(float fraction) {
  if (engine::ui::Slider* slider = Slider_Progress.Get()) slider->SetValue(fraction);
}

std::string UICheckUpdate::UpdateUrl() {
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
    return {};
  }
  if (updateUrl.empty())
    engine::LogError("UICheckUpdate: Net/HttpConfig.lua sets no UpdateUrl; the update stops");
  return updateUrl;
}

void UICheckUpdate::StartFirstRunUnpack() {
  StartTask(_UnzipLocalClientRes());
}

engine::Task UICheckUpdate::_UnzipLocalClientRes() {
  session_->ShowFirstRunStatus();
  co_await engine::WaitForEndOfFrame();
  if (!session_->UnpackResourcePack()) {
    session_->FetchServerManifest();
    co_return;
  }
  co_await engine::WaitForEndOfFrame();
  session_->LoadUnpackedManifest();
  session_->FetchServerManifest();
}

void UICheckUpdate::AskToDownload(std::size_t files) {
  const std::string message =
      "当前有" + std::to_string(files) + "个文件需要更新,点击确定开始更新\n(取消将退出游戏)";
  engine::Handle<UICheckUpdate> self(this);
  ui::UIMessageBox::Show(
      message, "",
      [self] {
        if (UICheckUpdate* screen = self.Get()) screen->session_->StartDownloads();
      },
      [self] {
        if (UICheckUpdate* screen = self.Get()) screen->Quit();
      },
      {});
}

void UICheckUpdate::AskToRetry() {
  engine::Handle<UICheckUpdate> self(this);
  ui::UIMessageBox::Show(
      kErrorBoxText, "",
      [self] {
        if (UICheckUpdate* screen = self.Get()) screen->session_->Retry();
      },
      [self] {
        if (UICheckUpdate* screen = self.Get()) screen->Quit();
      },
      {});
}

void UICheckUpdate::Finished() {
  if (auto start = UpdateHooks::Instance().startGame) {
    start(true);
  } else {
    engine::LogError("UICheckUpdate: no start-up component to start the game");
  }
  DoClose();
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
