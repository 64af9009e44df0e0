#pragma once
// Head images by web address, downloaded once per address and run: every image that asks
// while a download runs waits for it and gets the same picture. Also QR pictures of share
// links, made once per text. Nothing is written to disk.
//
// An image is anything that can show a picture and may be destroyed meanwhile: a handle to
// its component and the call that shows a picture on it. (The UI image wraps itself so.)

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Behaviour.h"
#include "engine/scene/ComponentSingletion.h"
#include "engine/scene/Object.h"
#include "platform/HeadPicture.h"

namespace quill::transport {
class HttpRequest;
}

namespace quill::platform {

struct HeadImageTarget {
  engine::Handle<engine::Component> owner;
  std::function<void(const std::shared_ptr<const HeadPicture>&)> show;
};

class WXHeadsMgr : public engine::Behaviour, public engine::ComponentSingletion<WXHeadsMgr> {
  QUILL_COMPONENT(WXHeadsMgr)

 public:
  WXHeadsMgr();
  ~WXHeadsMgr() override;

  void GetWXHead(const std::string& url, HeadImageTarget headImage);
  void SetShareQRTexture(const std::string& url, HeadImageTarget image);
  void ClearCache();

  int downloadsStarted() const { return downloadsStarted_; }
  int qrCodesMade() const { return qrCodesMade_; }
  bool IsLoading(const std::string& url) const { return m_headLoading.count(url) > 0; }

 private:
  void StartDownload(const std::string& url);
  void FinishDownload(const std::string& url, std::shared_ptr<const HeadPicture> picture);

  std::map<std::string, std::shared_ptr<const HeadPicture>> m_cacheHeads;
  std::map<std::string, std::vector<HeadImageTarget>> m_headLoading;
  std::map<std::string, std::shared_ptr<const HeadPicture>> m_cacheQRTexture;
  std::map<std::string, std::unique_ptr<transport::HttpRequest>> downloads_;
  int downloadsStarted_ = 0;
  int qrCodesMade_ = 0;
};

}  // namespace quill::platform
