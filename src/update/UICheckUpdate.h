#pragma once
// The hot-update screen. "Main.lua" opens it as a window; when it starts it runs an
// UpdateSession (the local check, the first-run unpack of "Res.zip", the server manifest,
// the downloads) and shows it: the status line, the progress slider, the count box that
// asks to start the downloads and the retry box after a failure (cancelling either quits).
// When nothing is left to do it starts the game scripts in a fresh Lua state
// (GameMgr.StartGame(true), through UpdateHooks) and closes itself.
//
// Settings: "update.publicKey" (64 hex digits; empty: no signature is asked for),
// "update.checkMd5" (true by default; always on with a key), "update.requestTimeoutSeconds"
// (0 by default: the HTTP client's own time-outs), "update.maxDownloadBytes" (1 GiB by
// default), "files.maxExtractBytes".

#include <memory>
#include <string>

#include "engine/frame/Task.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "ui/UIWindowBehaviour.h"
#include "update/UpdateSession.h"

namespace quill::update {

class UICheckUpdate : public ui::UIWindowBehaviour, public UpdateSessionView {
  QUILL_COMPONENT(UICheckUpdate)

 public:
  static constexpr const char* kErrorBoxText = "下载出错,请确认你的网络环境再尝试下载";

  engine::Handle<engine::ui::Text> Text_Info;
  engine::Handle<engine::ui::Slider> Slider_Progress;

  // The status line as last set (also when the template has no text label).
  const std::string& statusText() const noexcept { return status_; }
  const FileMd5Map& localFiles() const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void ReadFields(const nlohmann::json& fields) override;
  nlohmann::json WriteFields() const override;

  // The session's settings as the app's settings and paths give them.
  static UpdateSettings SettingsOfTheApp();

 private:
  void ShowStatus(const std::string& text) override;
  void ShowProgress(float fraction) override;
  void AskToDownload(std::size_t files) override;
  void AskToRetry() override;
  std::string UpdateUrl() override;
  void StartFirstRunUnpack() override;
  void Finished() override;

  engine::Task _UnzipLocalClientRes();
  void Quit();

  std::unique_ptr<UpdateSession> session_;
  std::string status_;
  std::string textPath_, sliderPath_;
};

}  // namespace quill::update
