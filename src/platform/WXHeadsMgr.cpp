#include "platform/WXHeadsMgr.h"

#include "engine/runtime/Log.h"
#include "platform/QrCodeImage.h"
#include "transport/HttpRequest.h"

namespace quill::platform {
namespace {

void Show(const HeadImageTarget& target, const std::shared_ptr<const HeadPicture>& picture) {
  // A destroyed image is skipped: its handle reads as gone.
  if (target.owner.Alive() && target.show) target.show(picture);
}

// Grey becomes opaque RGBA, four bytes a pixel, so that QR codes and heads share one picture type.
std::shared_ptr<const HeadPicture> FromQr(const QrCodeImage& qr) {
  auto picture = std::make_shared<HeadPicture>();
  picture->width = qr.width;
  picture->height = qr.height;
  picture->rgba.reserve(qr.gray.size() * 4);
  for (const std::uint8_t g : qr.gray) picture->rgba.insert(picture->rgba.end(), {g, g, g, 255});
  return picture;
}

}  // namespace

WXHeadsMgr::WXHeadsMgr() = default;
WXHeadsMgr::~WXHeadsMgr() = default;

void WXHeadsMgr::GetWXHead(const std::string& url, HeadImageTarget headImage) {
  if (url.empty()) return;
  if (auto loading = m_headLoading.find(url); loading != m_headLoading.end()) {
    loading->second.push_back(std::move(headImage));
    return;
  }
  if (auto cached = m_cacheHeads.find(url); cached != m_cacheHeads.end()) {
    Show(headImage, cached->second);
    return;
  }
  // The image must be on the waiting list before the download starts, since FinishDownload()
  // serves only that list.
  m_headLoading[url].push_back(std::move(headImage));
  StartDownload(url);
}

void WXHeadsMgr::StartDownload(const std::string& url) {
  ++downloadsStarted_;
  auto request = std::make_unique<transport::HttpRequest>(url);
  request->OnFinished = [this, url](transport::HttpRequest& r, transport::HttpResponse* response) {
    // Erasing the request destroys this lambda and its captured `url` and `this`, so both are
    // copied to the stack first.
    const std::string address = url;  // the lambda goes with its request below
    std::shared_ptr<const HeadPicture> picture;
    if (!response) {
      engine::LogWarning("head image " + url + ": " +
                         (r.error() ? r.error()->message : std::string("download failed")));
    } else if (!response->IsSuccess()) {
      engine::LogWarning("head image " + url + ": status " + std::to_string(response->statusCode));
    } else {
      std::string error;
      if (auto decoded = HeadPicture::Decode(response->data, error))
        picture = std::make_shared<const HeadPicture>(std::move(*decoded));
      else
        engine::LogWarning("head image " + url + " does not decode: " + error);
    }
    // Ends the request from inside its own callback, which the transport allows; nothing
    // captured is used after this.
    WXHeadsMgr* self = this;
    self->downloads_.erase(address);
    self->FinishDownload(address, std::move(picture));
  };
  transport::HttpRequest* raw = request.get();
  // The map owns the request while it runs, and the callback ends it by erasing this entry. It is
  // stored before Send() so that the entry exists whenever the callback comes.
  downloads_[url] = std::move(request);
  raw->Send();
}

void WXHeadsMgr::FinishDownload(const std::string& url,
                                std::shared_ptr<const HeadPicture> picture) {
  // The list is taken out and its entry erased before any image is shown, so a show call that asks
  // for the same address finds the cache and not a finished download. On failure the waiting
  // images are dropped without a call.
  auto waiting = std::move(m_headLoading[url]);
  m_headLoading.erase(url);
  // After a failure nothing is cached, so the next request for the address downloads again.
  if (!picture) return;
  m_cacheHeads[url] = picture;
  for (const HeadImageTarget& target : waiting) Show(target, picture);
}

void WXHeadsMgr::SetShareQRTexture(const std::string& url, HeadImageTarget image) {
  if (auto cached = m_cacheQRTexture.find(url); cached != m_cacheQRTexture.end()) {
    Show(image, cached->second);
    return;
  }
  std::string error;
  const auto qr = QrCodeImage::Encode(url, error);
  if (!qr) {
    engine::LogWarning("SetShareQRTexture: " + error);
    // A failed text is not remembered, so asking again encodes again.
    return;
  }
  ++qrCodesMade_;
  auto picture = FromQr(*qr);
  m_cacheQRTexture[url] = picture;
  Show(image, picture);
}

// Drops head pictures only. QR pictures stay, and a download still running fills the cache again
// when it ends. Images holding a picture keep it through their shared pointer.
void WXHeadsMgr::ClearCache() {
  m_cacheHeads.clear();
}

}  // namespace quill::platform
